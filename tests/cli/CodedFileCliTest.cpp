// --encode and --decode as a user runs them: the decoded picture is the runner's, the
// bytes do not depend on threads or kernels, the sizes the lab modes report are the
// files', and every cut, damaged or forged file is refused with one line and no output.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "platform/bitmap/BmpWriter.h"
#include "tests/cli/CliFolderTest.h"
#include "tests/support/StatusAssert.h"
#include "tests/support/TestPicture.h"

namespace fs = std::filesystem;

namespace {

class CodedFileCliTest : public CliFolderTest {
protected:
    CodedFileCliTest() : CliFolderTest("mozaro-coded-test") {}

    // Gradients, edges and noise, so that every coefficient and band gets work.
    void MakePicture(const std::string& name, int w, int h) {
        const auto bitmap = GradientsEdgesNoise(w, h);
        const PixelBuffer& px = bitmap->Pixels();
        ASSERT_TRUE(Succeeded(BmpWriter::SaveFile((dir / name).string(), px)));
    }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
};

// Every size class, quality band and coder: --decode gives the runner's picture, on
// one thread with the scalar kernels and on several with the widest.
TEST_F(CodedFileCliTest, DecodedPicturesAreTheRunnersOnEveryPath) {
    struct Size {
        int w;
        int h;
    } sizes[] = {{1, 1}, {7, 9}, {8, 8}, {17, 33}, {200, 3}, {3, 150}, {161, 130}};
    const char* steps[] = {"dct:1", "dct:50", "dct:99", "wavelet:1", "wavelet:50", "wavelet:100"};
    for (const Size& s : sizes) {
        MakePicture("in.bmp", s.w, s.h);
        for (const char* step : steps) {
            const bool dct = std::string(step).rfind("dct", 0) == 0;
            ASSERT_EQ(Run({"in.bmp", "ref.bmp", step}).status, 0);
            const std::string ref = ReadAll(dir / "ref.bmp");
            for (const char* coder : {"huffman", "arith"}) {
                if (!dct && std::string(coder) == "huffman") continue;
                const std::string flag = std::string("--coder=") + coder;
                const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h) + " " + step + " " + coder;
                const Outcome one = Run({"--encode", "in.bmp", "one.mzc", step, flag}, "MOZARO_THREADS=1 MOZARO_SIMD=plain");
                ASSERT_EQ(one.status, 0) << at << ": " << one.err;
                const Outcome many = Run({"--encode", "in.bmp", "many.mzc", step, flag}, "MOZARO_THREADS=5");
                ASSERT_EQ(many.status, 0) << at << ": " << many.err;
                EXPECT_EQ(ReadAll(dir / "one.mzc"), ReadAll(dir / "many.mzc")) << at;
                ASSERT_EQ(Run({"--decode", "one.mzc", "back1.bmp"}, "MOZARO_THREADS=1 MOZARO_SIMD=plain").status, 0);
                ASSERT_EQ(Run({"--decode", "one.mzc", "back5.bmp"}, "MOZARO_THREADS=5").status, 0);
                EXPECT_TRUE(ReadAll(dir / "back1.bmp") == ref) << at;
                EXPECT_TRUE(ReadAll(dir / "back5.bmp") == ref) << at;
            }
        }
    }
}

// The bytes --report and --sweep show are the sizes of the files --encode writes.
TEST_F(CodedFileCliTest, ReportedSizesAreTheFilesSizes) {
    MakePicture("in.bmp", 70, 45);
    const auto size = [&](const char* step, const char* coder) {
        EXPECT_EQ(Run({"--encode", "in.bmp", "s.mzc", step, std::string("--coder=") + coder}).status, 0);
        return std::to_string(fs::file_size(dir / "s.mzc"));
    };
    const std::string dct = size("dct:40", "huffman");
    const std::string arith = size("dct:40", "arith");
    const std::string wavelet = size("wavelet:40", "arith");
    // The report's first steps start from the picture as loaded, as --encode does.
    ASSERT_EQ(Run({"in.bmp", "out.bmp", "wavelet:40", "dct:40", "--report=r.json"}).status, 0);
    const std::string r = ReadAll(dir / "r.json");
    EXPECT_NE(r.find("\"bytes\": " + wavelet + ", \"bpp\": "), std::string::npos) << r;
    EXPECT_NE(r.find("\"coder\": \"context\""), std::string::npos);
    ASSERT_EQ(Run({"in.bmp", "out.bmp", "dct:40", "--report=r2.json"}).status, 0);
    EXPECT_NE(ReadAll(dir / "r2.json").find("\"bytes\": " + dct + ", \"bpp\": "), std::string::npos);

    ASSERT_EQ(Run({"--sweep", "in.bmp", "--qualities=40,100", "--coder=all", "--csv=s.csv"}).status, 0);
    const std::string csv = ReadAll(dir / "s.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "codec,quality,bytes,bpp,bytes_arith,bpp_arith,bpp_estimate,zero_fraction,psnr_db,psnr_y_db,ssim_y,"
              "ssim_rgb");
    EXPECT_NE(csv.find("\ndct,40," + dct + ","), std::string::npos) << csv;
    EXPECT_NE(csv.find("," + arith + ","), std::string::npos) << csv;
    EXPECT_NE(csv.find("\nwavelet,40," + wavelet + ","), std::string::npos) << csv;
    EXPECT_NE(csv.find("\ndct,100,,,,,,"), std::string::npos) << csv;  // no file at quality 100
}

// Refusals: usage errors exit 2; files that are not whole or not coded files exit 1
// with one line naming the file, and no output is left behind.
TEST_F(CodedFileCliTest, CutDamagedAndForgedFilesAreRefused) {
    MakePicture("in.bmp", 40, 70);
    ASSERT_EQ(Run({"--encode", "in.bmp", "good.mzc", "dct:60"}).status, 0);
    ASSERT_EQ(Run({"--encode", "in.bmp", "wave.mzc", "wavelet:60"}).status, 0);
    const std::string good = ReadAll(dir / "good.mzc");
    const std::string wave = ReadAll(dir / "wave.mzc");
    ASSERT_GT(good.size(), 60u);

    // A forged header with a checksum that matches it: only the fields stop it.
    const auto crc = [](const std::string& bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int i = 0; i < 8; ++i) c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    const auto sealed = [&](std::string bytes) {
        bytes.resize(bytes.size() - 4);
        const std::uint32_t c = crc(bytes);
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(c >> (8 * i));
        return bytes;
    };
    const auto field = [&](std::string bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
        return sealed(bytes);
    };
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x08;
    // The first segment cut to half its bytes, the table and the checksum mended: the
    // segment decoders must see it end early.
    const auto cutSegment = [&](const std::string& bytes) {
        const auto get = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
            return v;
        };
        const std::size_t start = 32 + 4 * std::size_t{get(24)} + get(28);
        const std::uint32_t size = get(32);
        std::string out = bytes.substr(0, start + size / 2) + bytes.substr(start + size);
        return field(out, 32, size / 2);
    };
    std::string huge = field(good, 12, 0x7FFFFFFFu);
    huge = field(huge, 16, 0x7FFFFFFFu);
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "not a coded file"},
        {"bmp", ReadAll(dir / "in.bmp"), "not a coded file"},
        {"signature", good.substr(0, 8), "damaged coded file: the header is cut short"},
        {"cut", good.substr(0, good.size() - 1), "damaged coded file: cut short"},
        {"longer", good + "x", "damaged coded file: bytes after its end"},
        {"flipped", flipped, "damaged coded file: checksum does not match"},
        {"segment", cutSegment(good), "damaged coded file: segment 0: "},
        {"wavelet segment", cutSegment(wave), "damaged coded file: segment 0: "},
        {"version", sealed(good.substr(0, 8) + "\x02" + good.substr(9)), "format version 2"},
        {"codec", sealed(good.substr(0, 9) + "\x07" + good.substr(10)), "damaged coded file: unknown codec 7"},
        {"coder", sealed(good.substr(0, 10) + "\x03" + good.substr(11)), "damaged coded file: unknown coder 3"},
        {"quality", sealed(good.substr(0, 11) + "\x64" + good.substr(12)), "damaged coded file: quality 100"},
        {"width", field(good, 12, 0), "damaged coded file: picture size 0 x 70"},
        {"rows", field(good, 20, 24), "damaged coded file: segment height 24"},
        {"count", field(good, 24, 9), "damaged coded file: segment count"},
        {"table", field(good, 28, 0), "damaged coded file: code tables"},
        {"huge", huge, "damaged coded file: segment count"},
        // A few bytes may describe a huge picture legally: the memory rule refuses it.
        {"wide", field(good, 12, 0x7FFFFFFFu), "picture too large for memory"},
    };
    for (const Case& c : cases) {
        Write("bad.mzc", c.bytes);
        const Outcome r = Run({"--decode", "bad.mzc", "out.bmp"});
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.rfind("mozaro-cli: bad.mzc: ", 0), 0u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name;
        EXPECT_FALSE(fs::exists(dir / "out.bmp")) << c.name;
    }

    struct Usage {
        std::vector<std::string> args;
        const char* message;
    } usages[] = {
        {{"--encode", "in.bmp", "x.mzc", "dct:100"}, "dct:100 does not quantise"},
        {{"--encode", "in.bmp", "x.mzc"}, "--encode needs"},
        {{"--encode", "in.bmp", "x.mzc", "dct:50", "--coder=lzw"}, "--coder must be"},
        {{"--encode", "in.bmp", "x.mzc", "wavelet:50", "--coder=huffman"}, "wavelet steps have one coder"},
        {{"--encode", "in.bmp", "in.bmp", "dct:50"}, "in.bmp"},
        {{"--decode", "good.mzc"}, "--decode needs"},
        {{"--decode", "good.mzc", "good.mzc"}, "good.mzc"},
        {{"--sweep", "in.bmp", "--coder=lzw"}, "--coder must be"},
        {{"--sweep", "in.bmp", "--rate=guess"}, "--rate must be"},
    };
    for (const Usage& u : usages) {
        const Outcome r = Run(u.args);
        EXPECT_EQ(r.status, 2) << u.args[0] << " " << r.err;
        EXPECT_NE(r.err.find(u.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "x.mzc"));
    }
    EXPECT_EQ(ReadAll(dir / "good.mzc"), good);  // never written over by a refused run
}

}  // namespace
