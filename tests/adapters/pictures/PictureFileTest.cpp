/*
 * Writes small picture files into a temporary folder and checks how PictureFile loads, refuses and
 * saves them. The fixture makes one 23 x 9 picture that the tests encode with the BMP, PNG and
 * JPEG writers or with its own PPM builder. Loading is judged by comparing pixels, format and the
 * exact message of a refusal. PNG and JPEG parts run only where those codecs are available, so the
 * BMP and PPM parts must stand without them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "adapters/libjpeg/JpegCodec.h"
#include "adapters/libjpeg/JpegReader.h"
#include "adapters/libpng/PngReader.h"
#include "adapters/libpng/PngWriter.h"
#include "adapters/pictures/PictureFile.h"
#include "platform/bitmap/BmpWriter.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder and a fresh picture, so file names can repeat between tests
// without clashing.
class PictureFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, which is why this is a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/mozaro-pictures-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        // A row holds 23 * 3 = 69 bytes, not a multiple of four, so BMP rows need padding and a
        // stride mistake shows up.
        picture = std::make_unique<Bitmap>(23, 9);
        const PixelBuffer& p = picture->Pixels();
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 23; ++x)
                for (int c = 0; c < 3; ++c) p.Pixel(x, y)[c] = static_cast<std::uint8_t>(x * 11 + y * 29 + c * 70);
    }
    void TearDown() override {
        // The error_code overload reports a failed removal without throwing out of the teardown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test loads it.
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::uint8_t> Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Builds a binary PPM by hand, so the reader is tested without a matching writer. The comment
    // line in the header must be skipped by the reader, and the size written there must agree with
    // the picture made in SetUp.
    std::vector<std::uint8_t> Ppm() const {
        const PixelBuffer& p = picture->Pixels();
        const std::string header = "P6\n# made by the test\n23 9\n255\n";
        std::vector<std::uint8_t> file(header.begin(), header.end());
        // Memory holds the bottom row first and blue before red, while PPM wants the top row first
        // and red first; hence the falling y and the channel order 2, 1, 0.
        for (int y = p.height - 1; y >= 0; --y)
            for (int x = 0; x < p.width; ++x) file.insert(file.end(), {p.Pixel(x, y)[2], p.Pixel(x, y)[1], p.Pixel(x, y)[0]});
        return file;
    }

    fs::path dir;
    std::unique_ptr<Bitmap> picture;
};

// Compares row by row over width * 3 bytes only, because bytes between the end of a row and the
// stride are not part of the picture.
bool Same(const PixelBuffer& a, const PixelBuffer& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.Pixel(0, y), b.Pixel(0, y), static_cast<std::size_t>(a.width) * 3) != 0) return false;
    return true;
}

// Each format is read by its first bytes whatever the name says: the same pixels as
// BMP, PNG and PPM under one another's names, and a JPEG as its own reader decodes it.
TEST_F(PictureFileTest, ChoosesTheReaderByContentNotName) {
    ASSERT_TRUE(BmpWriter::SaveFile(Path("bmp.png"), picture->Pixels()).Ok());
    Write("ppm.bmp", Ppm());
    const struct {
        const char* name;
        PictureFile::Format format;
    } lossless[] = {{"bmp.png", PictureFile::Format::Bmp}, {"ppm.bmp", PictureFile::Format::Pnm}};
    for (const auto& c : lossless) {
        const PictureFile::Loaded loaded = PictureFile::Load(Path(c.name));
        ASSERT_TRUE(loaded.bitmap) << c.name << ": " << loaded.status.Message();
        EXPECT_EQ(loaded.format, c.format) << c.name;
        EXPECT_TRUE(Same(loaded.bitmap->Pixels(), picture->Pixels())) << c.name;
    }
    // The same PNG bytes go through Load and through Decode, so the file path and the memory path
    // must agree.
    if (PngWriter::Available()) {
        std::vector<std::uint8_t> png;
        ASSERT_TRUE(PngWriter::Encode(picture->Pixels(), &png).Ok());
        Write("png.jpg", png);
        const PictureFile::Loaded loaded = PictureFile::Load(Path("png.jpg"));
        ASSERT_TRUE(loaded.bitmap) << loaded.status.Message();
        EXPECT_EQ(loaded.format, PictureFile::Format::Png);
        EXPECT_TRUE(Same(loaded.bitmap->Pixels(), picture->Pixels()));
        const PictureFile::Loaded decoded = PictureFile::Decode(png.data(), png.size());
        ASSERT_TRUE(decoded.bitmap);
        EXPECT_TRUE(Same(decoded.bitmap->Pixels(), picture->Pixels()));
    }
    if (JpegCodec::Available()) {
        std::vector<std::uint8_t> jpeg;
        ASSERT_TRUE(JpegCodec(JpegCodec::Sampling::Full444).Encode(picture->Pixels(), 90, 1, &jpeg).Ok());
        Write("jpeg.ppm", jpeg);
        const PictureFile::Loaded loaded = PictureFile::Load(Path("jpeg.ppm"));
        ASSERT_TRUE(loaded.bitmap) << loaded.status.Message();
        EXPECT_EQ(loaded.format, PictureFile::Format::Jpeg);
        // JPEG is lossy, so the loaded pixels are compared with a direct decode of the same bytes
        // instead of the source picture.
        const JpegReader::Result expected = JpegReader::Decode(jpeg.data(), jpeg.size());
        ASSERT_TRUE(expected.bitmap);
        EXPECT_TRUE(Same(loaded.bitmap->Pixels(), expected.bitmap->Pixels()));
    }
}

// What is no picture of these formats, no file or no regular file is refused with a
// reason; a recognised but damaged file gives its reader's reason; the fits question
// reaches every reader.
TEST_F(PictureFileTest, RefusesWithReasons) {
    const std::string notAPicture = "not a picture file this program reads (BMP, PNG, JPEG, PPM/PGM)";
    Write("text.bmp", {'h', 'e', 'l', 'l', 'o'});
    Write("empty.png", {});
    // P3 is the plain text form of PPM. It gets the general refusal, the same as plain text and an
    // empty file, not a damaged-file reason.
    Write("p3.ppm", {'P', '3', '\n', '1', ' ', '1', '\n', '1', '\n', '0', ' ', '0', ' ', '0', '\n'});
    for (const char* name : {"text.bmp", "empty.png", "p3.ppm"})
        EXPECT_EQ(PictureFile::Load(Path(name)).status.Message(), notAPicture) << name;
    EXPECT_EQ(PictureFile::Decode(nullptr, 0).status.Message(), notAPicture);
    EXPECT_EQ(PictureFile::Load(Path("missing.png")).status.Message(), "file not found");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so
    // Load has to refuse it without waiting or this test hangs.
    ASSERT_EQ(::mkfifo(Path("fifo.png").c_str(), 0644), 0);
    EXPECT_EQ(PictureFile::Load(Path("fifo.png")).status.Message(), "not a regular file");
    EXPECT_EQ(PictureFile::Load(dir.string()).status.Message(), "not a regular file");
    // A 2 x 2 picture needs 12 bytes of pixels and only 3 follow the header. The header itself is
    // valid, so the message comes from the PPM reader.
    Write("cut.ppm", {'P', '6', ' ', '2', ' ', '2', ' ', '2', '5', '5', ' ', 1, 2, 3});
    EXPECT_EQ(PictureFile::Load(Path("cut.ppm")).status.Message(), "truncated pixel data");

    Write("ok.ppm", Ppm());
    ASSERT_TRUE(BmpWriter::SaveFile(Path("ok.bmp"), picture->Pixels()).Ok());
    std::vector<std::string> names = {"ok.ppm", "ok.bmp"};
    if (PngWriter::Available()) {
        ASSERT_TRUE(PngWriter::SaveFile(Path("ok.png"), picture->Pixels()).Ok());
        names.push_back("ok.png");
    }
    if (JpegCodec::Available()) {
        std::vector<std::uint8_t> jpeg;
        ASSERT_TRUE(JpegCodec(JpegCodec::Sampling::Half420).Encode(picture->Pixels(), 50, 1, &jpeg).Ok());
        Write("ok.jpg", jpeg);
        names.push_back("ok.jpg");
    }
    for (const std::string& name : names) {
        std::vector<std::pair<int, int>> asked;
        // Answering false turns the picture down. The list records each question, so a reader that
        // never asks, asks twice or passes the wrong size fails the comparison with a single 23,
        // 9.
        const PictureFile::Loaded loaded = PictureFile::Load(Path(name), [&](std::int32_t w, std::int32_t h) {
            asked.emplace_back(w, h);
            return false;
        });
        EXPECT_FALSE(loaded.bitmap) << name;
        EXPECT_EQ(loaded.status.Message(), "picture too large for memory") << name;
        EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{23, 9}})) << name;
    }
}

// A name ending in .png (any case) is written as PNG, anything else as BMP; either
// reads back as the same pixels.
TEST_F(PictureFileTest, SavesPngOrBmpByTheName) {
    EXPECT_TRUE(PictureFile::SavesPng("a.png"));
    // The dot in the folder name must not decide; only the end of the whole name counts.
    EXPECT_TRUE(PictureFile::SavesPng("dir.bmp/A.PnG"));
    EXPECT_FALSE(PictureFile::SavesPng("a.png.bmp"));
    // Without a dot, png is a bare name and not an extension.
    EXPECT_FALSE(PictureFile::SavesPng("png"));
    EXPECT_FALSE(PictureFile::SavesPng("a.bmp"));
    // The name without an extension covers the BMP default. The upper case PNG name joins only
    // when PNG can be written.
    const std::vector<std::string> names =
        PngWriter::Available() ? std::vector<std::string>{"out.bmp", "out.PNG", "out"} : std::vector<std::string>{"out.bmp", "out"};
    for (const std::string& name : names) {
        ASSERT_TRUE(PictureFile::Save(Path(name), picture->Pixels()).Ok()) << name;
        const std::vector<std::uint8_t> bytes = Read(name);
        ASSERT_GE(bytes.size(), 8u);
        // Checks the bytes on disk against the name's promise: a PNG signature for out.PNG, none
        // for the other two.
        EXPECT_EQ(PngReader::Signature(bytes.data(), bytes.size()), PictureFile::SavesPng(name)) << name;
        const PictureFile::Loaded loaded = PictureFile::Load(Path(name));
        ASSERT_TRUE(loaded.bitmap) << loaded.status.Message();
        EXPECT_TRUE(Same(loaded.bitmap->Pixels(), picture->Pixels())) << name;
    }
    // The parent folder does not exist, and Save is expected to report failure.
    EXPECT_FALSE(PictureFile::Save(Path("no/folder/x.png"), picture->Pixels()).Ok());
}

}  // namespace
