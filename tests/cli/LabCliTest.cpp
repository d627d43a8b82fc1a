// The command line's lab modes as a user runs them: outputs, formats, exit codes and
// every refusal. The numbers themselves are tested in tests/lab/.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/libpng/PngWriter.h"
#include "adapters/pictures/PictureFile.h"
#include "core/Bitmap.h"
#include "platform/bitmap/BmpWriter.h"
#include "tests/cli/CliFolderTest.h"
#include "tests/support/StatusAssert.h"
#include "tests/support/TestPicture.h"

namespace fs = std::filesystem;

namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class LabCliTest : public CliFolderTest {
protected:
    LabCliTest() : CliFolderTest("mozaro-labcli-test") {}

    // A picture with gradients, edges and some noise, `shift` moving every value.
    void MakePicture(const std::string& name, int w, int h, int shift = 0) {
        const auto bitmap = GradientsEdgesNoise(w, h, 0, shift);
        const PixelBuffer& px = bitmap->Pixels();
        ASSERT_TRUE(Succeeded(BmpWriter::SaveFile((dir / name).string(), px)));
    }
};

// A PNG and a PPM of a BMP's pixels are the same picture to every mode: the same
// report, output, sweep and comparison; the pictures the lab modes write are PNG when
// their names end in .png, the same pixels as the BMP beside them.
TEST_F(LabCliTest, PngAndPpmInputsGiveTheBmpsNumbers) {
    if (!PngWriter::Available()) GTEST_SKIP() << "built without libpng";
    MakePicture("in.bmp", 41, 26);
    const PictureFile::Loaded bmp = PictureFile::Load((dir / "in.bmp").string());
    ASSERT_TRUE(bmp.bitmap);
    ASSERT_TRUE(Succeeded(PngWriter::SaveFile((dir / "in.png").string(), bmp.bitmap->Pixels())));
    const PixelBuffer& p = bmp.bitmap->Pixels();
    std::string ppm = "P6 41 26 255\n";
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x)
            for (int k = 2; k >= 0; --k) ppm += static_cast<char>(p.Pixel(x, y)[k]);
    std::ofstream(dir / "in.ppm", std::ios::binary) << ppm;

    const Outcome expected = Run({"in.bmp", "out-bmp.bmp", "dct:50", "wavelet:30", "--report"});
    ASSERT_EQ(expected.status, 0) << expected.err;
    const Outcome sweep = Run({"--sweep", "in.bmp", "--qualities=20,80", "--csv"});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    for (const char* input : {"in.png", "in.ppm"}) {
        SCOPED_TRACE(input);
        const Outcome report = Run({input, "out.bmp", "dct:50", "wavelet:30", "--report"});
        ASSERT_EQ(report.status, 0) << report.err;
        EXPECT_EQ(report.out, expected.out);
        EXPECT_EQ(ReadAll(dir / "out.bmp"), ReadAll(dir / "out-bmp.bmp"));
        const Outcome swept = Run({"--sweep", input, "--qualities=20,80", "--csv"});
        ASSERT_EQ(swept.status, 0) << swept.err;
        EXPECT_EQ(swept.out, sweep.out);
        const Outcome same = Run({"--compare", "in.bmp", input, "--diff=d.png"});
        ASSERT_EQ(same.status, 0) << same.err;
        EXPECT_NE(same.out.find("inf"), std::string::npos) << same.out;
        EXPECT_EQ(ReadAll(dir / "d.png").substr(1, 3), "PNG");
    }
    ASSERT_EQ(Run({"--encode", "in.png", "in.mzc", "dct:40"}).status, 0);
    ASSERT_EQ(Run({"--decode", "in.mzc", "back.bmp"}).status, 0);
    ASSERT_EQ(Run({"--decode", "in.mzc", "back.PNG"}).status, 0);
    EXPECT_EQ(ReadAll(dir / "back.PNG").substr(1, 3), "PNG");
    const auto samePixels = [&](const char* bmpName, const char* pngName) {
        SCOPED_TRACE(pngName);
        EXPECT_EQ(ReadAll(dir / pngName).substr(1, 3), "PNG");
        const PictureFile::Loaded a = PictureFile::Load((dir / bmpName).string());
        const PictureFile::Loaded b = PictureFile::Load((dir / pngName).string());
        ASSERT_TRUE(a.bitmap && b.bitmap);
        for (int y = 0; y < a.bitmap->Height(); ++y)
            ASSERT_EQ(std::memcmp(a.bitmap->Pixels().Pixel(0, y), b.bitmap->Pixels().Pixel(0, y), 41 * 3), 0) << y;
    };
    samePixels("back.bmp", "back.PNG");
    // The runner too writes a .png output as PNG, on each of its paths: a block step,
    // one wavelet step alone, and steps of both codecs in either order.
    for (const std::vector<std::string>& steps : std::vector<std::vector<std::string>>{
             {"dct:50"}, {"wavelet:30"}, {"dct:40", "wavelet:60"}, {"wavelet:20", "dct:70"}}) {
        std::vector<std::string> bmpRun = {"in.bmp", "run.bmp"}, pngRun = {"in.bmp", "run.png"};
        bmpRun.insert(bmpRun.end(), steps.begin(), steps.end());
        pngRun.insert(pngRun.end(), steps.begin(), steps.end());
        ASSERT_EQ(Run(bmpRun).status, 0);
        ASSERT_EQ(Run(pngRun).status, 0);
        samePixels("run.bmp", "run.png");
    }
}

// --report changes nothing of the run: the same output picture; the table has a row
// per step, the JSON the documented keys.
TEST_F(LabCliTest, ReportKeepsTheOutputAndDescribesEveryStep) {
    MakePicture("in.bmp", 40, 24);
    ASSERT_EQ(Run({"in.bmp", "plain.bmp", "dct:50", "wavelet:30", "dct:100"}).status, 0);
    const Outcome table = Run({"in.bmp", "table.bmp", "dct:50", "wavelet:30", "dct:100", "--report"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(ReadAll(dir / "table.bmp"), ReadAll(dir / "plain.bmp"));
    EXPECT_EQ(Count(table.out, "\n"), 4);
    EXPECT_NE(table.out.find("dct:50"), std::string::npos);
    EXPECT_NE(table.out.find(" dB"), std::string::npos);
    EXPECT_NE(table.out.find("bpp"), std::string::npos);

    const Outcome json = Run({"in.bmp", "json.bmp", "--report=r.json", "dct:50", "wavelet:30", "dct:100"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, "");
    EXPECT_EQ(ReadAll(dir / "json.bmp"), ReadAll(dir / "plain.bmp"));
    const std::string r = ReadAll(dir / "r.json");
    for (const char* key : {"\"input\"",
                            "\"path\"",
                            "\"sha256\"",
                            "\"width\": 40",
                            "\"height\": 24",
                            "\"version\"",
                            "\"step\": \"wavelet:30\"",
                            "\"codec\": \"dct\"",
                            "\"quality\": 100",
                            "\"bytes\"",
                            "\"bpp\"",
                            "\"coder\": \"huffman\"",
                            "\"bpp_estimate\"",
                            "\"zero_fraction\"",
                            "\"identical\"",
                            "\"mse\"",
                            "\"max_abs_error\"",
                            "\"changed_pixels\"",
                            "\"psnr_db\"",
                            "\"psnr_r_db\"",
                            "\"psnr_g_db\"",
                            "\"psnr_b_db\"",
                            "\"psnr_y_db\"",
                            "\"ssim_y\"",
                            "\"ssim_rgb\""})
        EXPECT_NE(r.find(key), std::string::npos) << key;
    EXPECT_EQ(Count(r, "\"step\": "), 3);
    // Quality 100 does not quantise: no rate, no coded file.
    EXPECT_NE(r.find("\"quality\": 100, \"bytes\": null, \"bpp\": null, \"coder\": null, \"bpp_estimate\": null, "
                     "\"zero_fraction\": null"),
              std::string::npos);
}

TEST_F(LabCliTest, CompareIdenticalAndDifferentPictures) {
    MakePicture("a.bmp", 30, 20);
    MakePicture("b.bmp", 30, 20, 3);
    const Outcome same = Run({"--compare", "a.bmp", "a.bmp", "--json"});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("\"identical\": true"), std::string::npos);
    EXPECT_NE(same.out.find("\"psnr_db\": null"), std::string::npos);
    EXPECT_NE(same.out.find("\"ssim_y\": 1,"), std::string::npos);
    EXPECT_NE(same.out.find("\"width\": 30"), std::string::npos);
    const Outcome table = Run({"--compare", "a.bmp", "a.bmp"});
    EXPECT_NE(table.out.find("inf dB"), std::string::npos);

    for (const char* mode : {"abs", "signed", "ssim"}) {
        const Outcome diff =
            Run({"--compare", "a.bmp", "b.bmp", "--diff=d.bmp", std::string("--diff-mode=") + mode, "--json=m.json"});
        ASSERT_EQ(diff.status, 0) << diff.err;
        EXPECT_NE(diff.out.find("PSNR"), std::string::npos);
        EXPECT_NE(ReadAll(dir / "m.json").find("\"identical\": false"), std::string::npos);
        EXPECT_EQ(ReadAll(dir / "d.bmp").size(), ReadAll(dir / "a.bmp").size());
    }
}

TEST_F(LabCliTest, SweepWritesCsvJsonAndChart) {
    MakePicture("in.bmp", 33, 21);
    const Outcome r =
        Run({"--sweep", "in.bmp", "--qualities=10-50/20,100", "--csv=s.csv", "--json=s.json", "--svg=s.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress when standard error is not a terminal
    const std::string csv = ReadAll(dir / "s.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "codec,quality,bytes,bpp,bpp_estimate,zero_fraction,psnr_db,psnr_y_db,ssim_y,ssim_rgb");
    EXPECT_EQ(Count(csv, "\n"), 1 + 2 * 4);
    EXPECT_NE(csv.find("\ndct,100,,,,,"), std::string::npos);  // no file and no rate at quality 100
    EXPECT_NE(csv.find("\nwavelet,100,"), std::string::npos);
    EXPECT_NE(csv.find(",inf,inf,1,1\n"), std::string::npos);  // wavelet:100 keeps the picture
    EXPECT_EQ(Count(ReadAll(dir / "s.json"), "\"step\": "), 8);
    const std::string svg = ReadAll(dir / "s.svg");
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_NE(svg.find("PSNR (dB)"), std::string::npos);
    EXPECT_NE(r.out.find("wavelet  30"), std::string::npos);  // the table, since no format went to stdout

    const Outcome csvOut = Run({"--sweep", "in.bmp", "--codec=wavelet", "--qualities=50", "--csv"});
    ASSERT_EQ(csvOut.status, 0);
    EXPECT_EQ(Count(csvOut.out, "\n"), 2);  // the CSV alone
}

TEST_F(LabCliTest, GenerationsNameTheFixedPoint) {
    MakePicture("in.bmp", 24, 24);
    const Outcome r =
        Run({"--generations", "in.bmp", "wavelet:40", "--count=4", "--json", "--csv=g.csv", "--svg=g.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"fixed_point\": 2"), std::string::npos);
    EXPECT_NE(r.out.find("\"step\": \"wavelet:40\""), std::string::npos);
    EXPECT_EQ(Count(r.out, "\"generation\": "), 4);
    EXPECT_EQ(Count(ReadAll(dir / "g.csv"), "\n"), 5);
    EXPECT_NE(ReadAll(dir / "g.svg").find("generation"), std::string::npos);
    const Outcome once = Run({"--generations", "in.bmp", "wavelet:40", "--count=1", "--json"});
    EXPECT_NE(once.out.find("\"fixed_point\": null"), std::string::npos);
}

TEST_F(LabCliTest, BdRateOfSweepFiles) {
    MakePicture("in.bmp", 48, 32);
    // Quality 100 writes an empty rate (dct) and infinite PSNRs (wavelet): left out.
    ASSERT_EQ(Run({"--sweep", "in.bmp", "--qualities=20-90/10,100", "--csv=both.csv"}).status, 0);
    const Outcome same = Run({"--bdrate", "both.csv", "both.csv", "--codec=dct"});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("+0.000 %"), std::string::npos);
    // The coded files' rates by default; on this small, noisy picture only the
    // estimates of the two codecs overlap in rate, so the metric difference needs them.
    const Outcome coded = Run({"--bdrate", "both.csv", "both.csv", "--codec=dct,wavelet", "--metric=ssim_y"});
    ASSERT_EQ(coded.status, 0) << coded.err;
    EXPECT_NE(coded.out.find("(PCHIP, bpp, ssim_y)"), std::string::npos) << coded.out;
    const Outcome cross = Run({"--bdrate", "both.csv", "both.csv", "--codec=dct,wavelet", "--metric=ssim_y",
                               "--interp=cubic", "--rate=estimate"});
    ASSERT_EQ(cross.status, 0) << cross.err;
    EXPECT_NE(cross.out.find("BD-SSIM-Y"), std::string::npos);
    const Outcome mixed = Run({"--bdrate", "both.csv", "both.csv"});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.err.find("more than one codec"), std::string::npos);
    ASSERT_EQ(Run({"--sweep", "in.bmp", "--qualities=20,40,60", "--codec=dct", "--csv=few.csv"}).status, 0);
    const Outcome few = Run({"--bdrate", "few.csv", "both.csv", "--codec=dct"});
    EXPECT_EQ(few.status, 1);
    EXPECT_NE(few.err.find("fewer than 4"), std::string::npos);
}

TEST_F(LabCliTest, BdRateOfEveryCodecAgainstAnAnchor) {
    // The multi-codec file of tests/data/csv (BdRateAnchorTest has its numbers).
    fs::copy_file(fs::path(MOZARO_TESTDATA_DIR) / "csv" / "codecs.csv", dir / "codecs.csv");
    const Outcome table = Run({"--bdrate", "codecs.csv", "--anchor=jpeg"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("BD-rate against jpeg (PCHIP, bpp)"), std::string::npos) << table.out;
    // Each column as wide as its name.
    EXPECT_NE(table.out.find("\ncodec         psnr_db       ssim_y  butteraugli_max  butteraugli_3norm\n"
                             "webp          -20.000      -20.000          -20.000            -20.000\n"),
              std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("n/a: cmd:mine, ssim_y: curve B has fewer than 4 usable points"), std::string::npos);
    // One metric, the estimates, a cubic fit; CSV on standard output instead of the table.
    const Outcome csv = Run({"--bdrate", "codecs.csv", "--anchor=webp", "--metric=butteraugli_3norm",
                             "--rate=estimate", "--interp=cubic", "--csv", "--json=bd.json"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(Count(csv.out, "\n"), 3) << csv.out;
    EXPECT_EQ(csv.out.rfind("codec,anchor,metric,bd_rate_percent,bd_metric,refused\njpeg,webp,butteraugli_3norm,2", 0),
              0u) << csv.out;
    EXPECT_NE(csv.out.find(",0.096910013008"), std::string::npos) << csv.out;  // a distance, jpeg's larger
    const std::string json = ReadAll(dir / "bd.json");
    EXPECT_NE(json.find("\"rate\": \"bpp_estimate\", \"interpolation\": \"cubic\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"codec\": \"cmd:mine\", \"bd\": {\"butteraugli_3norm\": {\"bd_rate_percent\": 56.2"),
              std::string::npos) << json;
    const Outcome missing = Run({"--bdrate", "codecs.csv", "--anchor=avif"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no file holds the anchor avif (codecs: jpeg, webp, cmd:mine)"), std::string::npos)
        << missing.err;
}

// --bdrate reads a CSV line by line through a fixed buffer within bounds far above
// what --sweep writes (4096 bytes a line, 100 000 rows, the header's field count),
// takes numbers by the one rule (plus the empty and "inf" fields --sweep writes),
// and gives a finite result or a refusal with a reason.
TEST_F(LabCliTest, BdRateReadsCsvWithinBoundsAndRefusesNonFiniteResults) {
    const std::string header = "codec,quality,bpp_estimate,zero_fraction,psnr_db,psnr_y_db,ssim_y,ssim_rgb\n";
    const auto curve = [&](const std::vector<std::pair<std::string, std::string>>& points, const char* end = "\n") {
        std::string csv = header;
        int q = 0;
        for (const auto& [rate, psnr] : points)
            csv += "dct," + std::to_string(++q) + "," + rate + ",0.5," + psnr + "," + psnr + ",0.9,0.9" + end;
        return csv;
    };
    const std::vector<std::pair<std::string, std::string>> good = {{"0.5", "30"}, {"1", "33"}, {"2", "36.5"},
                                                                   {"4", "39"}, {"8", "41"}};
    auto with = [&](std::size_t at, const std::string& rate, const std::string& psnr) {
        auto points = good;
        points[at] = {rate, psnr};
        return curve(points);
    };
    std::string manyRows = header;
    for (int i = 0; i <= 100000; ++i) manyRows += "dct,1,1,0.5,30,30,0.9,0.9\n";
    struct Case {
        const char* name;
        std::string a;
        std::string b;
        int status;
        const char* message;  // on standard error, or on standard output for status 0
    } cases[] = {
        {"own", curve(good) + "dct,100,,,inf,inf,1,1\n", curve(good), 0, "+0.000 %"},
        {"crlf", curve(good, "\r\n"), curve(good), 0, "+0.000 %"},
        {"wide", curve({{"1", "-1e308"}, {"2", "-5e307"}, {"3", "5e307"}, {"4", "1e308"}}), "", 0, "+0.000 %"},
        {"rates", curve({{"1e-300", "30"}, {"2e-300", "33"}, {"4e-300", "36"}, {"8e-300", "39"}}),
         curve({{"1e300", "30"}, {"2e300", "33"}, {"4e300", "36"}, {"8e300", "39"}}), 1, "beyond the range of numbers"},
        {"commas", header + std::string(5000, ',') + "\n", "", 1, "a.csv: line 2 is longer than 4096 bytes"},
        {"nul", std::string(3000, '\0'), "", 1, "a.csv: line 1 holds a NUL byte (not a text file)"},
        {"nulrow", curve(good) + "dct,7,1,0.5,3" + std::string(1, '\0') + ",30,1,1\n", "", 1, "a.csv: line 7 holds a NUL byte"},
        {"rows", manyRows, "", 1, "a.csv: more than 100000 rows"},
        {"fields", curve(good) + "dct,1,2\n", "", 1, "a.csv: line 7 has 3 fields where the header has 8"},
        {"extra", curve(good) + "dct,1,2,3,4,5,6,7,8\n", "", 1, "a.csv: line 7 has 9 fields"},
        {"leading", with(1, " 1", "33"), "", 1, "a.csv: line 3: bpp_estimate is not a number"},
        {"trailing", with(2, "2", "36.5 "), "", 1, "a.csv: line 4: psnr_db is not a number"},
        {"hex", with(0, "0x1p-1", "30"), "", 1, "a.csv: line 2: bpp_estimate is not a number"},
        {"nan", with(3, "4", "nan"), "", 1, "a.csv: line 5: psnr_db is not a number"},
        {"huge", with(3, "1e999", "39"), "", 1, "a.csv: line 5: bpp_estimate is not a number"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "a.csv", std::ios::binary) << c.a;
        std::ofstream(dir / "b.csv", std::ios::binary) << (c.b.empty() ? c.a : c.b);
        const Outcome r = Run({"--bdrate", "a.csv", "b.csv", "--rate=estimate"});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err << r.out;
        EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.message), std::string::npos) << c.name << ": " << r.err;
        if (c.status != 0) {
            EXPECT_EQ(r.out, "") << c.name;
        }
    }
}

// Usage errors exit with 2, files and pictures that cannot be used with 1, each with
// one line on standard error and no output file left behind.
TEST_F(LabCliTest, RefusalsAndTheirExitCodes) {
    MakePicture("a.bmp", 20, 20);
    MakePicture("small.bmp", 10, 20);
    std::ofstream(dir / "bad.csv") << "x,y\n1,2\n";
    std::ofstream(dir / "junk.bmp") << "not a picture";
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_directory(dir / "folder");
    std::ofstream(dir / "linked.json") << "kept";
    fs::create_hard_link(dir / "linked.json", dir / "other-link.json");
    fs::create_symlink("a.bmp", dir / "alias.bmp");
    fs::create_symlink("o5.bmp", dir / "rep.json");
    fs::create_symlink("s.csv", dir / "j.json");
    std::ofstream(dir / "ro.csv") << "kept";
    fs::permissions(dir / "ro.csv", fs::perms(0444));
    const std::string dotdot = "/dev/.." + dir.string();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--compare", "a.bmp"}, 2, "two pictures"},
        {{"--compare", "a.bmp", "a.bmp", "--frobnicate"}, 2, "unknown option"},
        {{"--compare", "a.bmp", "a.bmp", "--diff-mode=abs"}, 2, "need --diff"},
        {{"--compare", "a.bmp", "a.bmp", "--diff=d.bmp", "--diff-mode=xor"}, 2, "--diff-mode"},
        {{"--compare", "a.bmp", "a.bmp", "--diff=d.bmp", "--gain=-1"}, 2, "--gain"},
        {{"--compare", "a.bmp", "small.bmp"}, 1, "differ in size"},
        {{"--compare", "a.bmp", "missing.bmp"}, 1, "missing.bmp"},
        {{"--compare", "small.bmp", "small.bmp", "--diff=d.bmp", "--diff-mode=ssim"}, 1, "11 x 11"},
        {{"--sweep"}, 2, "one INPUT"},
        {{"--sweep", "a.bmp", "--qualities=0-10"}, 2, "--qualities"},
        {{"--sweep", "a.bmp", "--codec=vp9"}, 2, "--codec"},
        {{"--sweep", "a.bmp", "--svg"}, 2, "--svg needs a file"},
        {{"--sweep", "junk.bmp"}, 1, "junk.bmp"},
        {{"--sweep", "a.bmp", "--qualities=50", "--json=no/such/dir/s.json"}, 1, "no/such/dir"},
        {{"--generations", "a.bmp"}, 2, "one STEP"},
        {{"--generations", "a.bmp", "dct:x"}, 2, "bad step"},
        {{"--generations", "a.bmp", "dct:50", "--count=0"}, 2, "--count"},
        // Numbers as everywhere: a sign and ASCII digits, or decimal reals; no spaces.
        {{"--generations", "a.bmp", "dct:50", "--count= 5"}, 2, "--count"},
        {{"--generations", "a.bmp", "dct:50", "--count=5 "}, 2, "--count"},
        {{"--generations", "a.bmp", "dct:50", "--count=0x5"}, 2, "--count"},
        {{"--compare", "a.bmp", "a.bmp", "--diff=d.bmp", "--gain= 2"}, 2, "--gain"},
        {{"--compare", "a.bmp", "a.bmp", "--diff=d.bmp", "--gain=0x1p3"}, 2, "--gain"},
        {{"--compare", "a.bmp", "a.bmp", "--diff=d.bmp", "--gain=inf"}, 2, "--gain"},
        {{"--sweep", "a.bmp", "--qualities=10, 20"}, 2, "--qualities"},
        {{"--bdrate", "x.csv"}, 2, "two CSV"},
        {{"--bdrate", "x.csv", "y.csv", "--interp=linear"}, 2, "--interp"},
        {{"--bdrate", "x.csv", "y.csv", "--metric=mse"}, 2, "--metric"},
        {{"--bdrate", "x.csv", "y.csv", "--codec=vp9"}, 2, "--codec"},
        {{"--bdrate", "x.csv", "y.csv", "--csv"}, 2, "--csv and --json go with --anchor"},
        {{"--bdrate", "--anchor=dct"}, 2, "one or more CSV files"},
        {{"--bdrate", "x.csv", "--anchor="}, 2, "--anchor needs a codec"},
        {{"--bdrate", "x.csv", "--anchor=dct", "--codec=dct"}, 2, "with --anchor every codec"},
        {{"--bdrate", "x.csv", "--anchor=dct", "--metric=mse"}, 2, "--metric"},
        {{"--bdrate", "bad.csv", "--anchor=dct", "--csv=bad.csv"}, 2, "same file as input 'bad.csv'"},
        {{"--bdrate", "x.csv", "--anchor=dct"}, 1, "x.csv"},
        {{"--bdrate", "x.csv", "y.csv"}, 1, "x.csv"},
        {{"--bdrate", "bad.csv", "bad.csv"}, 1, "bpp_estimate"},
        // Inputs follow the runner's rules: only regular files, never waiting on a FIFO.
        {{"--bdrate", "fifo", "bad.csv"}, 1, "fifo: not a regular file"},
        {{"--bdrate", "folder", "folder"}, 1, "folder: not a regular file"},
        {{"--compare", "fifo", "a.bmp"}, 1, "fifo: not a regular file"},
        {{"--generations", "/dev/zero", "dct:50"}, 1, "not a regular file"},
        // Outputs too: a FIFO nobody reads and a file with other hard links are refused.
        {{"--sweep", "a.bmp", "--qualities=50", "--csv=fifo"}, 1, "no process reads it"},
        {{"--compare", "a.bmp", "a.bmp", "--json=linked.json"}, 1, "other hard links"},
        {{"--compare", "a.bmp", "a.bmp", "--json=folder"}, 1, "folder"},
        // No output may be an input or another output, as the runner's OUTPUT and INPUT.
        {{"--sweep", "a.bmp", "--qualities=50", "--csv=a.bmp"}, 2, "same file as input 'a.bmp'"},
        {{"--compare", "a.bmp", "a.bmp", "--diff=alias.bmp"}, 2, "same file as input"},
        {{"--generations", "a.bmp", "dct:50", "--csv=g.csv", "--svg=./g.csv"}, 2, "two outputs name the same file"},
        {{"a.bmp", "o3.bmp", "dct:50", "--report=o3.bmp"}, 2, "two outputs name the same file"},
        {{"a.bmp", "o4.bmp", "dct:50", "--report=alias.bmp"}, 2, "same file as input"},
        // By what the names lead to, not by how they are spelt; dangling links too.
        {{"--sweep", "a.bmp", "--qualities=50", "--csv=/proc/self/cwd/a.bmp"}, 2, "same file as input 'a.bmp'"},
        {{"--compare", "a.bmp", "a.bmp", "--json=" + dotdot + "/a.bmp"}, 2, "same file as input"},
        {{"--compare", "a.bmp", "a.bmp", "--diff=/proc/self/root" + dir.string() + "/a.bmp"}, 2, "same file as input"},
        {{"a.bmp", "o5.bmp", "dct:50", "--report=rep.json"}, 2, "two outputs name the same file 'rep.json'"},
        {{"--sweep", "a.bmp", "--qualities=50", "--csv=s.csv", "--json=j.json"}, 2, "two outputs name the same file"},
        {{"--sweep", "a.bmp", "--qualities=50", "--csv=ro.csv"}, 1, "ro.csv: cannot write file: file is write-protected"},
        {{"a.bmp", "o.bmp", "dct:50", "--report="}, 2, "--report"},
        {{"a.bmp", "o.bmp", "dct:50", "--report", "--report"}, 2, "twice"},
        {{"a.bmp", "o2.bmp", "dct:50", "--report=no/such/dir/r.json"}, 1, "no/such/dir"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        const Outcome r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << joined;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << joined << ": " << r.err;
        EXPECT_EQ(r.out, "") << joined;
    }
    EXPECT_FALSE(fs::exists(dir / "d.bmp"));
    EXPECT_EQ(ReadAll(dir / "linked.json"), "kept");
    EXPECT_EQ(ReadAll(dir / "a.bmp").rfind("BM", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "o3.bmp"));
    EXPECT_FALSE(fs::exists(dir / "o5.bmp"));
    EXPECT_FALSE(fs::exists(dir / "s.csv"));
    EXPECT_EQ(ReadAll(dir / "ro.csv"), "kept");
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    // /dev/shm is a folder like any other: its files are compared, not skipped.
    std::string shm = "/dev/shm/mozaro-labcli-XXXXXX";
    if (mkdtemp(shm.data()) != nullptr) {
        fs::copy_file(dir / "a.bmp", shm + "/a.bmp");
        const Case shmCases[] = {
            {{"a.bmp", shm + "/o.bmp", "dct:50", "--report=" + shm + "/o.bmp"}, 2, "two outputs name the same file"},
            {{"--sweep", shm + "/a.bmp", "--qualities=50", "--json=" + shm + "/a.bmp"}, 2, "same file as input"},
            {{"--compare", "a.bmp", shm + "/a.bmp", "--diff=" + shm + "/./a.bmp"}, 2, "same file as input"},
        };
        for (const Case& c : shmCases) {
            const Outcome r = Run(c.args);
            EXPECT_EQ(r.status, c.status) << c.args[3];
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
        EXPECT_FALSE(fs::exists(shm + "/o.bmp"));
        EXPECT_EQ(ReadAll(shm + "/a.bmp"), ReadAll(dir / "a.bmp"));
        fs::remove_all(shm);
    }
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().rfind(".mz", 0), 0u);
}

// Every file a lab mode writes goes through the runner's writer: a symbolic link stays
// a link to the new file, a device is written straight into and stays a device, and
// the process's standard output, named as a file, gets the CSV with the table after
// it. As root the device is a private node (where the folder allows device nodes),
// so that a fault cannot replace the system's /dev/null; /proc/self/fd/1 cannot be
// replaced by anyone.
TEST_F(LabCliTest, LabFilesFollowTheRunnersOutputRules) {
    MakePicture("a.bmp", 20, 20);
    std::ofstream(dir / "real.json") << "old";
    fs::create_symlink("real.json", dir / "link.json");
    fs::path device = "/dev/null";
    if (geteuid() == 0 && mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        // Usable unless the folder's file system is mounted nodev.
        const int fd = open((dir / "null").c_str(), O_WRONLY);
        if (fd >= 0) {
            close(fd);
            device = dir / "null";
        }
    }
    const Outcome r = Run({"--sweep", "a.bmp", "--codec=dct", "--qualities=50", "--csv=/proc/self/fd/1",
                           "--json=link.json", "--svg=" + device.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("codec,quality,", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\ncodec    quality"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
    EXPECT_EQ(ReadAll(dir / "real.json").rfind("{\"input\"", 0), 0u);
    EXPECT_TRUE(fs::is_character_file(device));
}

// The lab modes weigh a picture against memory with the codecs they build, so one
// whose pixels fit but whose codecs do not is refused by the reader, naming the file,
// before anything is allocated. Address-space limits do not apply under the sanitizers.
TEST_F(LabCliTest, PicturesAreWeighedWithTheCodecsTheModeBuilds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#else
    MakePicture("big.bmp", 3000, 3000);  // 27 MB of pixels; each codec 108 MB
    for (const char* mode :
         {"--generations big.bmp dct:50 --count=1", "--sweep big.bmp --codec=wavelet --qualities=50"}) {
        std::ostringstream command;
        command << "cd " << Quote(dir.string()) << " && ulimit -v 150000 && MOZARO_THREADS=1 " << MOZARO_CLI_PATH << ' '
                << mode << " >stdout 2>stderr";
        const int raw = std::system(command.str().c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << mode;
        EXPECT_EQ(WEXITSTATUS(raw), 1) << mode;
        EXPECT_NE(ReadAll(dir / "stderr").find("big.bmp: picture too large for memory"), std::string::npos)
            << mode << ": " << ReadAll(dir / "stderr");
    }
#endif
}

// --compare weighs its difference picture (and the SSIM map's doubles) with the two
// pictures: under any address-space limit it compares, or refuses naming the file it
// could not have memory for; never a refusal naming no file, never a crash (a
// worker thread's failed allocation once ended the process).
TEST_F(LabCliTest, CompareCountsTheDifferencePictureInTheMemoryCheck) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#else
    MakePicture("a.bmp", 2000, 2000);  // 12 MB each
    MakePicture("b.bmp", 2000, 2000, 5);
    int compared = 0;
    int refused = 0;
    for (const char* mode : {"abs", "ssim"}) {
        for (int limit = 60000; limit <= 380000; limit += 40000) {
            fs::remove(dir / "d.bmp");
            std::ostringstream command;
            command << "cd " << Quote(dir.string()) << " && ulimit -v " << limit << " && MOZARO_THREADS=4 "
                    << MOZARO_CLI_PATH << " --compare a.bmp b.bmp --diff=d.bmp --diff-mode=" << mode
                    << " >stdout 2>stderr";
            const int raw = std::system(command.str().c_str());
            const std::string err = ReadAll(dir / "stderr");
            ASSERT_TRUE(WIFEXITED(raw)) << mode << " " << limit << ": " << err;
            if (WEXITSTATUS(raw) == 0) {
                ++compared;
                EXPECT_TRUE(fs::exists(dir / "d.bmp")) << mode << " " << limit;
                continue;
            }
            ++refused;
            EXPECT_EQ(WEXITSTATUS(raw), 1) << mode << " " << limit << ": " << err;
            EXPECT_TRUE(err.find("mozaro-cli: a.bmp") == 0 || err.find("mozaro-cli: b.bmp") == 0 ||
                        err.find("mozaro-cli: d.bmp: difference picture") == 0)
                << mode << " " << limit << ": " << err;
            EXPECT_NE(err.find("too large for memory"), std::string::npos) << mode << " " << limit << ": " << err;
            EXPECT_FALSE(fs::exists(dir / "d.bmp")) << mode << " " << limit;
        }
    }
    // The limits run from too little for one picture to enough for all.
    EXPECT_GT(compared, 0);
    EXPECT_GT(refused, 0);
#endif
}

// Every example in --help runs as written, in order, on a picture named as there.
TEST_F(LabCliTest, HelpExamplesRunAsWritten) {
    MakePicture("photo.bmp", 64, 48);
    const Outcome help = Run({"--help"});
    ASSERT_EQ(help.status, 0);
    std::istringstream lines(help.out.substr(help.out.rfind("Examples:")));
    std::string line;
    int examples = 0;
    while (std::getline(lines, line)) {
        const std::string prefix = "  mozaro-cli ";
        if (line.rfind(prefix, 0) != 0) continue;
        std::vector<std::string> args;
        std::istringstream words(line.substr(prefix.size()));
        for (std::string w; words >> w;) args.push_back(w);
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 0) << line << ": " << r.err;
        ++examples;
    }
    EXPECT_GE(examples, 5);
}

}  // namespace

namespace {

// --metrics adds the further metrics to every mode that measures, as JSON keys, CSV
// columns in their order and table columns; the default outputs stay as they were.
class FurtherMetricsCliTest : public LabCliTest {};

TEST_F(FurtherMetricsCliTest, EveryModeTakesTheListAndRefusesOthers) {
    MakePicture("in.bmp", 170, 165);
    ASSERT_EQ(Run({"in.bmp", "out.bmp", "dct:40"}).status, 0);
    const Outcome plain = Run({"--compare", "in.bmp", "out.bmp", "--json"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("msssim_y"), std::string::npos);  // not asked, not shown

    const Outcome json = Run({"--compare", "in.bmp", "out.bmp", "--json", "--metrics=psnr,msssim,ssimulacra2"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"msssim_y\": 0."), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"ssimulacra2\": "), std::string::npos);
    EXPECT_EQ(json.out.find("butteraugli"), std::string::npos);

    ASSERT_EQ(Run({"--sweep", "in.bmp", "--qualities=30,60", "--metrics=msssim,ssimulacra2", "--csv=s.csv"}).status, 0);
    const std::string csv = ReadAll(dir / "s.csv");
    EXPECT_NE(csv.find(",ssim_y,ssim_rgb,msssim_y,ssimulacra2\n"), std::string::npos) << csv;
    const Outcome bd = Run({"--bdrate", "s.csv", "s.csv", "--codec=dct,dct", "--metric=msssim_y"});
    EXPECT_EQ(bd.status, 1);  // two points a curve are too few, but the metric is taken
    EXPECT_NE(bd.err.find("fewer than 4"), std::string::npos) << bd.err;

    const Outcome report = Run({"in.bmp", "r.bmp", "dct:40", "--report", "--metrics=ssimulacra2"});
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find("SSIMU2"), std::string::npos);
    EXPECT_EQ(ReadAll(dir / "r.bmp"), ReadAll(dir / "out.bmp"));
    const Outcome generations = Run({"--generations", "in.bmp", "wavelet:40", "--count=2", "--metrics=msssim", "--csv"});
    ASSERT_EQ(generations.status, 0) << generations.err;
    EXPECT_NE(generations.out.find(",ssim_rgb,msssim_y\n"), std::string::npos) << generations.out;

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--compare", "in.bmp", "out.bmp", "--metrics=vmaf"},
          {"--compare", "in.bmp", "out.bmp", "--metrics"},
          {"--sweep", "in.bmp", "--metrics=psnr,,ssim"},
          {"in.bmp", "x.bmp", "dct:40", "--metrics=all"},
          {"--bdrate", "s.csv", "s.csv", "--metric=vmaf"}}) {
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "x.bmp"));
}

// The metrics' maps in false colour: black where nothing differs, colours elsewhere,
// each map's size checked before anything is drawn.
TEST_F(FurtherMetricsCliTest, HeatMapsOfTheMetrics) {
    MakePicture("in.bmp", 40, 30);
    MakePicture("tiny.bmp", 7, 7);
    ASSERT_EQ(Run({"in.bmp", "out.bmp", "dct:20"}).status, 0);
    const auto black = [&](const std::string& name) {
        const std::string bytes = ReadAll(dir / name);
        for (std::size_t i = 54; i < bytes.size(); ++i)
            if (bytes[i] != 0) return false;
        return bytes.size() > 54;
    };
    std::vector<std::string> modes = {"ssimulacra2"};
    if (Run({"--compare", "in.bmp", "in.bmp", "--metrics=butteraugli"}).status == 0) modes.push_back("butteraugli");
    for (const std::string& mode : modes) {
        ASSERT_EQ(Run({"--compare", "in.bmp", "in.bmp", "--diff=same.bmp", "--diff-mode=" + mode}).status, 0) << mode;
        EXPECT_TRUE(black("same.bmp")) << mode;
        ASSERT_EQ(Run({"--compare", "in.bmp", "out.bmp", "--diff=d.bmp", "--diff-mode=" + mode}).status, 0) << mode;
        EXPECT_FALSE(black("d.bmp")) << mode;
        EXPECT_EQ(Run({"--compare", "in.bmp", "out.bmp", "--diff=g.bmp", "--diff-mode=" + mode, "--gain=2"}).status, 2);
    }
    const Outcome tiny = Run({"--compare", "tiny.bmp", "tiny.bmp", "--diff=t.bmp", "--diff-mode=ssimulacra2"});
    EXPECT_EQ(tiny.status, 1);
    EXPECT_NE(tiny.err.find("8 x 8"), std::string::npos) << tiny.err;
    EXPECT_FALSE(fs::exists(dir / "t.bmp"));
}

// Butteraugli comes from libjxl: its numbers where the build has it, a reason where not.
TEST_F(FurtherMetricsCliTest, ButteraugliWhereTheBuildHasLibjxl) {
    MakePicture("in.bmp", 64, 48);
    ASSERT_EQ(Run({"in.bmp", "out.bmp", "dct:40"}).status, 0);
    const Outcome same = Run({"--compare", "in.bmp", "in.bmp", "--json", "--metrics=butteraugli"});
    if (same.status == 2) {
        EXPECT_NE(same.err.find("Butteraugli is not available"), std::string::npos) << same.err;
        GTEST_SKIP() << "built without libjxl";
    }
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("\"butteraugli_max\": 0, \"butteraugli_3norm\": 0"), std::string::npos) << same.out;
    ASSERT_EQ(Run({"--sweep", "in.bmp", "--qualities=20-80/20", "--codec=dct", "--metrics=butteraugli", "--csv=b.csv"}).status, 0);
    const Outcome bd = Run({"--bdrate", "b.csv", "b.csv", "--metric=butteraugli_3norm"});
    ASSERT_EQ(bd.status, 0) << bd.err;
    EXPECT_NE(bd.out.find("+0.000 %"), std::string::npos) << bd.out;
    EXPECT_NE(bd.out.find("BD-butteraugli_3norm: +0.0000"), std::string::npos) << bd.out;
}

}  // namespace
