// The reference codecs on the command line: --sweep's --codec list and its outputs,
// --code's round trip, and the refusals of codecs that are unknown or missing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/codecs/ReferenceCodecs.h"
#include "core/Bitmap.h"
#include "platform/bitmap/BmpReader.h"
#include "platform/bitmap/BmpWriter.h"
#include "tests/cli/CliFolderTest.h"
#include "tests/support/StatusAssert.h"

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

bool WebpAvailable() {
    for (const std::string& name : ReferenceCodecs::AvailableNames())
        if (name == "webp") return true;
    return false;
}

class ReferenceCliTest : public CliFolderTest {
protected:
    ReferenceCliTest() : CliFolderTest("mozaro-refcli-test") {}

    void SetUp() override {
        CliFolderTest::SetUp();
        auto bitmap = Bitmap::Create(52, 30);
        const PixelBuffer& px = bitmap->Pixels();
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                for (int k = 0; k < 3; ++k)
                    px.Pixel(x, y)[k] = static_cast<std::uint8_t>(40 + x * (k + 2) + y * 3 +
                                                                  ((x / 7 + y / 5) % 2) * 60 + (x * 31 + y * 17) % 9);
        ASSERT_TRUE(Succeeded(BmpWriter::SaveFile((dir / "in.bmp").string(), px)));
    }
};

// The codec column names every codec; the JSON carries each reference point's knob and
// the codec's library and settings; the chart a line and a legend entry per codec; and
// every output is the same bytes for one thread and for eight.
TEST_F(ReferenceCliTest, SweepRunsReferenceCodecsTheSameOnEveryThreadCount) {
    if (!WebpAvailable()) GTEST_SKIP() << "this build has no webp";
    std::vector<std::string> texts;
    for (const char* threads : {"MOZARO_THREADS=1", "MOZARO_THREADS=8"}) {
        const Outcome r = Run({"--sweep", "in.bmp", "--codec=webp,dct", "--qualities=20,35,50,65,80", "--csv=s.csv",
                               "--json=s.json", "--svg=s.svg"},
                              threads);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string json = ReadAll(dir / "s.json");
        // The input's path and hash are the same; nothing else differs by run.
        texts.push_back(ReadAll(dir / "s.csv") + json + ReadAll(dir / "s.svg") + r.out);
    }
    EXPECT_EQ(texts[0], texts[1]);

    const std::string csv = ReadAll(dir / "s.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "codec,quality,bytes,bpp,bpp_estimate,zero_fraction,psnr_db,psnr_y_db,ssim_y,ssim_rgb");
    // The lab's codec first, whatever the list's order; a reference point has no estimate.
    EXPECT_TRUE(Has(csv, "\ndct,20,")) << csv;
    EXPECT_LT(csv.find("\ndct,80,"), csv.find("\nwebp,20,"));
    const std::size_t webp50 = csv.find("\nwebp,50,");
    ASSERT_NE(webp50, std::string::npos) << csv;
    const std::string row = csv.substr(webp50 + 1, csv.find('\n', webp50 + 1) - webp50 - 1);
    EXPECT_TRUE(Has(row, ",,,")) << row;  // bpp_estimate and zero_fraction empty

    const std::string json = ReadAll(dir / "s.json");
    EXPECT_TRUE(Has(json,
                    "{\"step\": \"webp:50\", \"codec\": \"webp\", \"quality\": 50, \"knob\": \"quality 50\", "
                    "\"bytes\": "))
        << json;
    EXPECT_TRUE(Has(json, "\"coder\": \"library\", \"bpp_estimate\": null"));
    EXPECT_TRUE(Has(json, "\"reference_codecs\": [{\"name\": \"webp\", \"library\": \"libwebp "));
    EXPECT_TRUE(Has(json, "\"settings\": \"lossy"));
    const std::string svg = ReadAll(dir / "s.svg");
    EXPECT_TRUE(Has(svg, "webp (libwebp ")) << svg;
    EXPECT_TRUE(Has(svg, "dct (8 x 8 blocks)"));
    EXPECT_FALSE(Has(svg, "wavelet (4 levels)"));

    // --bdrate takes a reference codec's curve by its name.
    const Outcome bd = Run({"--bdrate", "s.csv", "s.csv", "--codec=webp,dct"});
    EXPECT_EQ(bd.status, 0) << bd.err;
    EXPECT_TRUE(Has(bd.out, "BD-rate of B against A")) << bd.out;

    // The sweep's webp point is --code's: the same file size and numbers.
    const Outcome one = Run({"--code", "in.bmp", "out.bmp", "webp:50", "--keep=k.webp", "--csv"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.substr(one.out.find('\n') + 1), row + "\n");
    EXPECT_EQ(std::to_string(fs::file_size(dir / "k.webp")), row.substr(8, row.find(',', 8) - 8));
}

// --codec=all is both lab codecs and every reference codec this build has.
TEST_F(ReferenceCliTest, AllIsEveryCodecOfTheBuild) {
    const Outcome r = Run({"--sweep", "in.bmp", "--codec=all", "--qualities=60", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names = {"dct", "wavelet"};
    for (const std::string& n : ReferenceCodecs::AvailableNames()) names.push_back(n);
    std::string expected;
    for (const std::string& n : names) expected += n + ",60,";
    std::string got;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) got += line.substr(0, line.find(',', line.find(',') + 1) + 1);
    EXPECT_EQ(got, expected);
}

// --code through each kind of codec: the decoded picture and the kept file, which for
// the lab's codecs are what --encode and the runner give, and the report's forms.
TEST_F(ReferenceCliTest, CodeRoundTrips) {
    ASSERT_EQ(Run({"--encode", "in.bmp", "enc.mzc", "dct:40"}).status, 0);
    ASSERT_EQ(Run({"in.bmp", "run.bmp", "dct:40"}).status, 0);
    const Outcome dct = Run({"--code", "in.bmp", "out.bmp", "dct:40", "--keep=k.mzc"});
    ASSERT_EQ(dct.status, 0) << dct.err;
    EXPECT_EQ(ReadAll(dir / "k.mzc"), ReadAll(dir / "enc.mzc"));
    EXPECT_EQ(ReadAll(dir / "out.bmp"), ReadAll(dir / "run.bmp"));
    EXPECT_TRUE(Has(dct.out, "step ")) << dct.out;
    EXPECT_TRUE(Has(dct.out, "\ndct:40 ")) << dct.out;

    const Outcome json = Run({"--code", "in.bmp", "w.bmp", "wavelet:70", "--json=w.json", "--metrics=ssimulacra2"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(Has(json.out, "\nwavelet:70 ")) << json.out;  // the table, as --sweep's beside a file
    const std::string w = ReadAll(dir / "w.json");
    EXPECT_TRUE(Has(w, "\"steps\": [\n  {\"step\": \"wavelet:70\", \"codec\": \"wavelet\"")) << w;
    EXPECT_TRUE(Has(w, "\"coder\": \"context\""));
    EXPECT_TRUE(Has(w, "\"ssimulacra2\": "));
    EXPECT_FALSE(Has(w, "reference_codecs"));

    if (!WebpAvailable()) return;
    const Outcome webp = Run({"--code", "in.bmp", "back.bmp", "webp:65", "--keep=k.webp", "--json"});
    ASSERT_EQ(webp.status, 0) << webp.err;
    EXPECT_TRUE(Has(webp.out, "\"knob\": \"quality 65\"")) << webp.out;
    EXPECT_TRUE(Has(webp.out, "\"bytes\": " + std::to_string(fs::file_size(dir / "k.webp")) + ","));
    // The decoded picture is the kept file's.
    std::string why;
    const auto codec = ReferenceCodecs::Make("webp", &why);
    const std::string file = ReadAll(dir / "k.webp");
    Bitmap decoded(52, 30);
    ASSERT_TRUE(
        codec->Decode(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), 1, decoded.Pixels()).Ok());
    const BmpReader::Result back = BmpReader::LoadFile((dir / "back.bmp").string());
    ASSERT_TRUE(back.status.Ok()) << back.status.Message();
    for (int y = 0; y < 30; ++y)
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(back.bitmap->Pixels().Pixel(0, y)), 52 * 3),
                  std::string(reinterpret_cast<const char*>(decoded.Pixels().Pixel(0, y)), 52 * 3))
            << "row " << y;
}

// Unknown and missing codecs, bad forms of CODEC:Q and bad files are refused before
// anything is written.
TEST_F(ReferenceCliTest, RefusesWhatItCannotRun) {
    std::string missing;
    std::string reason;
    for (const ReferenceCodecs::Entry& e : ReferenceCodecs::Known())
        if (!e.available && missing.empty()) {
            missing = e.name;
            reason = e.missing;
        }
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"--code", "in.bmp", "o.bmp", "vp9:50"}, 2, "'vp9' is not a codec this program knows"},
        {{"--sweep", "in.bmp", "--codec=dct,vp9"}, 2, "'vp9' is not a codec this program knows"},
        {{"--sweep", "in.bmp", "--codec=dct,"}, 2, "--codec needs names"},
        {{"--code", "in.bmp", "o.bmp", "webp"}, 2, "is not CODEC:Q"},
        {{"--code", "in.bmp", "o.bmp", "webp:x"}, 2, "is not CODEC:Q"},
        {{"--code", "in.bmp", "o.bmp", ":50"}, 2, "is not CODEC:Q"},
        {{"--code", "in.bmp", "o.bmp", "webp:101"}, 2, "1..100"},
        {{"--code", "in.bmp", "o.bmp", "dct:100"}, 2, "dct:100"},
        {{"--code", "in.bmp", "o.bmp"}, 2, "--code needs"},
        {{"--code", "in.bmp", "o.bmp", "dct:50", "--keep"}, 2, "--keep needs a file"},
        {{"--code", "in.bmp", "o.bmp", "dct:50", "--keep=in.bmp"}, 2, "same file"},
        {{"--code", "in.bmp", "in.bmp", "dct:50"}, 2, "same file"},
        {{"--code", "in.bmp", "o.bmp", "dct:50", "--svg=x.svg"}, 2, "unknown option"},
        {{"--code", "none.bmp", "o.bmp", "dct:50"}, 1, "none.bmp"},
    };
    if (!missing.empty()) {
        cases.push_back({{"--code", "in.bmp", "o.bmp", missing + ":50"}, 2, missing + ": " + reason});
        cases.push_back({{"--sweep", "in.bmp", "--codec=" + missing}, 2, missing + ": " + reason});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Has(r.err, c.message)) << r.err;
        EXPECT_FALSE(fs::exists(dir / "o.bmp"));
    }
}

// Targets: extra rows in the table and the CSV (named in a last column, which --bdrate
// leaves out of its curves), JSON entries with the value reached, rings on the chart.
TEST_F(ReferenceCliTest, TargetsAreReportedInEveryForm) {
    const Outcome plain = Run({"--sweep", "in.bmp", "--codec=dct", "--qualities=10-90/20", "--csv=plain.csv"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Outcome r = Run({"--sweep", "in.bmp", "--codec=dct,wavelet", "--qualities=10-90/20", "--target-bpp=2,4",
                           "--target-metric=psnr:33", "--csv=t.csv", "--json=t.json", "--svg=t.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "\nnearest to each target:\ntarget          codec    quality bpp ")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nbpp=2           dct      ")) << r.out;
    EXPECT_TRUE(Has(r.out, "\npsnr=33         wavelet  ")) << r.out;

    const std::string csv = ReadAll(dir / "t.csv");
    EXPECT_TRUE(Has(csv.substr(0, csv.find('\n')), ",ssim_rgb,target")) << csv;
    EXPECT_TRUE(Has(csv, "\ndct,10,")) << csv;
    int targetRows = 0;
    for (const char* t : {",bpp=2\n", ",bpp=4\n", ",psnr=33\n"})
        for (std::size_t at = csv.find(t); at != std::string::npos; at = csv.find(t, at + 1)) ++targetRows;
    EXPECT_EQ(targetRows, 6);
    // The curves are the sweep's rows alone.
    const Outcome a = Run({"--bdrate", "t.csv", "plain.csv", "--codec=dct"});
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_TRUE(Has(a.out, "+0.000 %")) << a.out;

    const std::string json = ReadAll(dir / "t.json");
    EXPECT_TRUE(Has(json, "\"targets\": [\n  {\"target\": \"bpp\", \"value\": 2, \"reached\": ")) << json;
    EXPECT_TRUE(Has(json, "{\"target\": \"psnr\", \"value\": 33, \"reached\": "));
    EXPECT_TRUE(Has(json, "\"qualities_tried\": "));
    EXPECT_TRUE(Has(json, "\"point\": {\"step\": \"wavelet:"));
    const std::string svg = ReadAll(dir / "t.svg");
    int rings = 0;
    for (std::size_t at = svg.find("r=\"6\""); at != std::string::npos; at = svg.find("r=\"6\"", at + 1)) ++rings;
    EXPECT_EQ(rings, 6);
    EXPECT_TRUE(Has(svg, "(bpp=4)</text>"));

    for (const char* bad : {"--target-bpp=0", "--target-bpp=", "--target-bpp=1,,2", "--target-metric=psnr",
                            "--target-metric=bpp:1", "--target-metric=mse:3", "--target-metric=psnr:-1"}) {
        SCOPED_TRACE(bad);
        const Outcome b = Run({"--sweep", "in.bmp", bad});
        EXPECT_EQ(b.status, 2);
        EXPECT_TRUE(Has(b.err, "bad --target-")) << b.err;
    }
}

// --help lists every reference codec: its library or why it is missing.
TEST_F(ReferenceCliTest, HelpListsEveryReferenceCodec) {
    const Outcome r = Run({"--help"});
    ASSERT_EQ(r.status, 0);
    const std::string list = r.out.substr(r.out.find("Reference codecs of this build"));
    for (const ReferenceCodecs::Entry& e : ReferenceCodecs::Known()) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(Has(list, "\n  " + e.name + " ")) << list;
        if (!e.available) {
            EXPECT_TRUE(Has(list, "not available: " + e.missing));
        }
    }
    if (WebpAvailable()) {
        EXPECT_TRUE(Has(list, "libwebp ")) << list;
    }
}

}  // namespace

// A codec of the user's own through the command line: cmd:NAME defined in the file
// that --codecs names, run for --code and in a sweep beside the lab's codecs; a name
// the file lacks and a failing encoder are refused with their reasons.
TEST_F(ReferenceCliTest, OwnCodecsRunFromTheCodecsFile) {
    const std::string fake = std::string(MOZARO_TESTDATA_DIR) + "/../adapters/command/fake_codec.sh";
    {
        std::ofstream ini(dir / "codecs.ini");
        ini << "[copy]\nencode = sh " << fake << " copy {input} {output} {quality}\n"
            << "decode = sh " << fake << " copy {input} {output}\ninput = ppm\ndecoded = ppm\nextension = .ppm\n"
            << "[broken]\nencode = sh " << fake << " fail {input} {output} {quality}\n"
            << "decode = sh " << fake << " copy {input} {output}\ninput = ppm\ndecoded = ppm\nextension = .ppm\n";
    }
    const Outcome one = Run({"--code", "in.bmp", "back.bmp", "cmd:copy:40", "--codecs=codecs.ini", "--keep=k.ppm"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(Has(one.out, "inf")) << one.out;  // the copy is lossless
    EXPECT_EQ(fs::file_size(dir / "k.ppm"), 13u + 52u * 30u * 3u);  // "P6\n52 30\n255\n" and the samples

    const Outcome sweep = Run({"--sweep", "in.bmp", "--codec=dct,cmd:copy", "--qualities=30,60", "--codecs=codecs.ini",
                               "--csv"});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    EXPECT_TRUE(Has(sweep.out, "\ncmd:copy,30,")) << sweep.out;
    EXPECT_TRUE(Has(sweep.out, "\ndct,60,")) << sweep.out;

    const Outcome absent = Run({"--code", "in.bmp", "o.bmp", "cmd:other:40", "--codecs=codecs.ini"});
    EXPECT_EQ(absent.status, 2);
    EXPECT_TRUE(Has(absent.err, "no codec [other]")) << absent.err;
    const Outcome broken = Run({"--code", "in.bmp", "o.bmp", "cmd:broken:40", "--codecs=codecs.ini"});
    EXPECT_NE(broken.status, 0);
    EXPECT_TRUE(Has(broken.err, "exited with status 3: cannot code at quality 40")) << broken.err;
    EXPECT_FALSE(fs::exists(dir / "o.bmp"));
}
