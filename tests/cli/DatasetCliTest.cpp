// --sweep over picture sets and --merge of its shards as a user runs them: the same
// bytes for every --jobs and MOZARO_THREADS, shards that merge into the whole run, a
// cache that measures only what is missing, and the refusals. The summary's numbers
// are tested in tests/lab/dataset.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/codecs/ReferenceCodecs.h"
#include "adapters/libpng/PngWriter.h"
#include "core/Bitmap.h"
#include "platform/bitmap/BmpWriter.h"
#include "tests/cli/CliFolderTest.h"
#include "tests/support/StatusAssert.h"
#include "tests/support/TestPicture.h"

namespace fs = std::filesystem;

namespace {

class DatasetCliTest : public CliFolderTest {
protected:
    DatasetCliTest() : CliFolderTest("mozaro-dataset-test") {}

    // A small picture with edges and noise; `seed` makes each one different. Written
    // as BMP, or as PNG or binary PPM by the name's ending.
    void MakePicture(const std::string& name, int w, int h, int seed) {
        fs::create_directories((dir / name).parent_path());
        const auto bitmap = GradientsEdgesNoise(w, h, seed);
        const PixelBuffer& px = bitmap->Pixels();
        const std::string path = (dir / name).string();
        if (path.ends_with(".png")) {
            ASSERT_TRUE(Succeeded(PngWriter::SaveFile(path, px)));
        } else if (path.ends_with(".ppm")) {
            std::ofstream out(path, std::ios::binary);
            out << "P6\n" << w << ' ' << h << "\n255\n";
            for (int y = 0; y < h; ++y) {
                // The buffer keeps blue, green, red; a PPM red, green, blue.
                for (int x = 0; x < w; ++x) out << px.Pixel(x, y)[2] << px.Pixel(x, y)[1] << px.Pixel(x, y)[0];
            }
        } else {
            ASSERT_TRUE(Succeeded(BmpWriter::SaveFile(path, px)));
        }
    }

    void MakeSet() {
        MakePicture("set/a.bmp", 40, 24, 0);
        MakePicture("set/deep/b.bmp", 32, 32, 1);
        MakePicture("set/c.bmp", 24, 40, 2);
        MakePicture("set/.hidden/x.bmp", 24, 24, 3);
        std::ofstream(dir / "set/notes.txt") << "not a picture";
    }

    std::string Read(const std::string& name) { return ReadAll(dir / name); }
};

const std::vector<std::string> kSweep = {"--sweep", "set", "--qualities=10-90/20"};

bool Available(const std::string& codec) {
    for (const std::string& name : ReferenceCodecs::AvailableNames())
        if (name == codec) return true;
    return false;
}

int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(DatasetCliTest, SameBytesForEveryJobsAndThreadCount) {
    MakeSet();
    // Above 2 megapixels: it runs alone on all threads while the small ones wait.
    MakePicture("set/large.bmp", 1500, 1400, 4);
    const struct {
        const char* jobs;
        const char* env;
    } runs[] = {{"--jobs=1", "MOZARO_THREADS=1"}, {"--jobs=3", "MOZARO_THREADS=2"}, {"--jobs=2", "MOZARO_THREADS=4"}};
    for (const auto& r : runs) {
        const std::string tag = std::string(r.jobs).substr(7);
        const Outcome o = Run(
            With(kSweep, {r.jobs, "--csv=p" + tag + ".csv", "--json=p" + tag + ".json", "--summary=s" + tag + ".json"}),
            r.env);
        ASSERT_EQ(o.status, 0) << o.err;
    }
    for (const char* form : {"p%.csv", "p%.json", "s%.json"}) {
        const std::string f = form;
        const auto name = [&](const char* tag) { return f.substr(0, 1) + tag + f.substr(2); };
        EXPECT_EQ(Read(name("1")), Read(name("3"))) << form;
        EXPECT_EQ(Read(name("1")), Read(name("2"))) << form;
    }
    const std::string csv = Read("p1.csv");
    EXPECT_EQ(csv.rfind("picture,sha256,codec,quality,bytes,bpp,", 0), 0u) << csv;
    // Hidden files and files that are no pictures are not taken; sorted by name.
    EXPECT_EQ(csv.find("x.bmp"), std::string::npos);
    EXPECT_LT(csv.find("\na.bmp,"), csv.find("\nc.bmp,"));
    EXPECT_LT(csv.find("\nc.bmp,"), csv.find("\ndeep/b.bmp,"));
    int rows = 0;
    for (char c : csv) rows += c == '\n';
    EXPECT_EQ(rows, 1 + 4 * 2 * 5);
    const std::string summary = Read("s1.json");
    EXPECT_NE(summary.find("\"anchor\": \"dct\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"picture\": \"deep/b.bmp\""), std::string::npos);
}

// A set of BMP, PNG and PPM pictures through the lab's codec and two reference codecs:
// the same bytes for every --jobs and thread count, every codec's rows, the reference
// codecs' knobs, library and settings in the JSON, and a merge of its shards that
// gives the same JSON.
TEST_F(DatasetCliTest, ReferenceCodecsOverAMixedSet) {
    if (!Available("webp") || !Available("jpeg") || !PngWriter::Available())
        GTEST_SKIP() << "this build lacks webp, jpeg or libpng";
    MakePicture("mixed/a.bmp", 40, 24, 0);
    MakePicture("mixed/b.png", 33, 27, 1);
    MakePicture("mixed/sub/c.ppm", 24, 41, 2);
    const std::vector<std::string> sweep = {"--sweep", "mixed", "--codec=dct,webp,jpeg", "--qualities=20,50,80"};
    const struct {
        const char* tag;
        const char* jobs;
        const char* env;
    } runs[] = {{"1", "--jobs=1", "MOZARO_THREADS=1"},
                {"2", "--jobs=4", "MOZARO_THREADS=8"},
                {"3", "--jobs=4", "MOZARO_THREADS=1"},
                {"4", "--jobs=1", "MOZARO_THREADS=8"}};
    for (const auto& r : runs) {
        const std::string t = r.tag;
        const Outcome o =
            Run(With(sweep, {r.jobs, "--csv=p" + t + ".csv", "--json=p" + t + ".json", "--summary=s" + t + ".csv"}),
                r.env);
        ASSERT_EQ(o.status, 0) << o.err;
    }
    for (const char* t : {"2", "3", "4"}) {
        EXPECT_EQ(Read("p1.csv"), Read(std::string("p") + t + ".csv")) << t;
        EXPECT_EQ(Read("p1.json"), Read(std::string("p") + t + ".json")) << t;
        EXPECT_EQ(Read("s1.csv"), Read(std::string("s") + t + ".csv")) << t;
    }
    const std::string csv = Read("p1.csv");
    EXPECT_EQ(Lines(csv), 1 + 3 * 3 * 3) << csv;
    for (const char* row : {"\na.bmp,", "\nb.png,", "\nsub/c.ppm,", ",webp,80,", ",jpeg,20,", ",dct,50,"})
        EXPECT_NE(csv.find(row), std::string::npos) << row << "\n" << csv;
    const std::string json = Read("p1.json");
    for (const char* key : {"\"reference_codecs\": [{\"name\": \"webp\", \"library\": ", "\"settings\": ",
                            "\"codec\": \"jpeg\"", "\"knob\": "})
        EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json;
    // A single sweep of one of the pictures gives the same points.
    const Outcome one = Run({"--sweep", "mixed/b.png", "--codec=dct,webp,jpeg", "--qualities=20,50,80", "--csv"});
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string webpRow = one.out.substr(one.out.find("\nwebp,50,") + 1);
    EXPECT_NE(csv.find(webpRow.substr(0, webpRow.find('\n'))), std::string::npos) << one.out;

    std::vector<std::string> merge = {"--merge"};
    for (const char* k : {"1", "2"}) {
        const Outcome o = Run(With(sweep, {std::string("--shard=") + k + "/2", std::string("--csv=part") + k + ".csv"}));
        ASSERT_EQ(o.status, 0) << o.err;
        merge.push_back(std::string("part") + k + ".csv");
    }
    const Outcome m = Run(With(merge, {"--json=m.json", "--summary=m-s.csv"}));
    ASSERT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(Read("m.json"), json);
    EXPECT_EQ(Read("m-s.csv"), Read("s1.csv"));
}

// Reference codecs' points in the cache: a rerun measures nothing; a new version of a
// codec's library (here the library line of a codec of one's own) measures that
// codec's points again and keeps the others.
TEST_F(DatasetCliTest, CacheKeysReferencePointsByTheirLibrary) {
    MakeSet();
    const std::string fake = std::string(MOZARO_TESTDATA_DIR) + "/../adapters/command/fake_codec.sh";
    const auto define = [&](const std::string& library) {
        std::ofstream ini(dir / "codecs.ini");
        ini << "[copy]\nencode = sh " << fake << " copy {input} {output} {quality}\n"
            << "decode = sh " << fake << " copy {input} {output}\nextension = .ppm\nlibrary = " << library << "\n";
    };
    const auto run = [&](const std::string& csv) {
        const Outcome o = Run({"--sweep", "set", "--codec=dct,cmd:copy", "--codecs=codecs.ini", "--qualities=30,70",
                               "--cache=cache", "--csv=" + csv, "--jobs=2"});
        EXPECT_EQ(o.status, 0) << o.err;
        return o.out.substr(0, o.out.find('\n'));
    };
    define("copy 1.0");
    EXPECT_EQ(run("first.csv"), "12 points of 3 pictures (12 measured now)");
    EXPECT_EQ(run("again.csv"), "12 points of 3 pictures (0 measured now)");
    EXPECT_EQ(Read("again.csv"), Read("first.csv"));
    EXPECT_NE(Read("first.csv").find(",cmd:copy,70,"), std::string::npos);
    define("copy 1.1");
    EXPECT_EQ(run("newer.csv"), "12 points of 3 pictures (6 measured now)");
    EXPECT_EQ(Read("newer.csv"), Read("first.csv"));
    EXPECT_EQ(run("newer.csv"), "12 points of 3 pictures (0 measured now)");
}

TEST_F(DatasetCliTest, ShardsMergeIntoTheWholeRun) {
    MakeSet();
    ASSERT_EQ(Run(With(kSweep, {"--csv=all.csv", "--json=all.json", "--summary=all-s.csv"})).status, 0);
    std::vector<std::string> merge = {"--merge"};
    for (const char* k : {"1", "2", "3", "4"}) {
        const Outcome o =
            Run(With(kSweep, {std::string("--shard=") + k + "/4", std::string("--csv=part") + k + ".csv"}));
        ASSERT_EQ(o.status, 0) << o.err;
        merge.push_back(std::string("part") + k + ".csv");
    }
    // In another order too: the merge sorts the pictures back.
    std::swap(merge[1], merge[4]);
    const Outcome m = Run(With(merge, {"--csv=m.csv", "--json=m.json", "--summary=m-s.csv"}));
    ASSERT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(Read("m.csv"), Read("all.csv"));
    EXPECT_EQ(Read("m.json"), Read("all.json"));
    EXPECT_EQ(Read("m-s.csv"), Read("all-s.csv"));
    EXPECT_NE(Read("m-s.csv").find("wavelet,dct,psnr_db,mean,"), std::string::npos);

    // A part given twice would count its pictures twice; a single sweep's CSV is not a part.
    ASSERT_EQ(Run({"--sweep", "set/a.bmp", "--qualities=50", "--csv=one.csv"}).status, 0);
    const struct {
        std::vector<std::string> args;
        const char* why;
    } refused[] = {
        {{"--merge", "all.csv", "all.csv"}, "given twice"},
        {{"--merge", "one.csv"}, "not the points of a run over a picture set"},
        {{"--merge", "missing.csv"}, "missing.csv"},
    };
    for (const auto& r : refused) {
        const Outcome o = Run(r.args);
        EXPECT_EQ(o.status, 1) << r.why;
        EXPECT_NE(o.err.find(r.why), std::string::npos) << o.err;
    }
}

TEST_F(DatasetCliTest, CacheMeasuresOnlyWhatIsMissing) {
    MakeSet();
    const auto run = [&](const std::vector<std::string>& more) {
        const Outcome o = Run(With({"--sweep", "set", "--cache=cache"}, more));
        EXPECT_EQ(o.status, 0) << o.err;
        return o.out.substr(0, o.out.find('\n'));
    };
    EXPECT_EQ(run({"--qualities=10-90/20", "--csv=first.csv"}), "30 points of 3 pictures (30 measured now)");
    EXPECT_EQ(run({"--qualities=10-90/20", "--csv=again.csv"}), "30 points of 3 pictures (0 measured now)");
    EXPECT_EQ(Read("again.csv"), Read("first.csv"));
    // A quality more: only its points; a changed picture: all of its own.
    EXPECT_EQ(run({"--qualities=10-90/20,95", "--csv=more.csv"}), "36 points of 3 pictures (6 measured now)");
    MakePicture("set/c.bmp", 24, 40, 7);
    EXPECT_EQ(run({"--qualities=10-90/20"}), "30 points of 3 pictures (10 measured now)");
    // Other settings are other points.
    EXPECT_EQ(run({"--qualities=10-90/20", "--coder=arith"}), "30 points of 3 pictures (30 measured now)");
    ASSERT_EQ(Run(With(kSweep, {"--csv=plain.csv"})).status, 0);
    ASSERT_EQ(Run(With(kSweep, {"--cache=cache", "--csv=cached.csv"})).status, 0);
    EXPECT_EQ(Read("cached.csv"), Read("plain.csv"));
}

TEST_F(DatasetCliTest, Refusals) {
    MakeSet();
    const struct {
        std::vector<std::string> args;
        int status;
        const char* why;
    } cases[] = {
        {With(kSweep, {"--jobs=0"}), 2, "--jobs"},
        {With(kSweep, {"--shard=4/3"}), 2, "--shard"},
        {With(kSweep, {"--shard"}), 2, "--shard"},
        {With(kSweep, {"--anchor=jpeg"}), 1, "'jpeg' is not a codec"},
        {With(kSweep, {"--svg=x.svg"}), 2, "--html"},
        {With(kSweep, {"--target-bpp=0.5"}), 2, "search one picture's qualities"},
        {With(kSweep, {"--codec=dct,nosuch"}), 2, "nosuch"},
        {With(kSweep, {"--html"}), 2, "--html needs a file"},
        {With(kSweep, {"--csv", "--json"}), 2, "only one of"},
        {With(kSweep, {"--json", "--summary"}), 2, "only one of"},
        {{"--sweep", "set", "nothing"}, 1, "nothing: no such file"},
        {{"--sweep", "set", "set/notes.txt"}, 1, "not a picture file"},
        {{"--merge"}, 2, "--merge needs"},
        {{"--merge", "a.csv", "--jobs=2"}, 2, "unknown option"},
    };
    for (const auto& c : cases) {
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << c.why << ": " << o.err;
        EXPECT_NE(o.err.find(c.why), std::string::npos) << o.err;
    }
}

// A part's CSV that the process could not hold is refused before it is read: a file of
// 96 MiB (sparse, so it takes no disk) under an address space of 150 MB. Address-space
// limits do not apply under the sanitizers.
TEST_F(DatasetCliTest, MergeWeighsItsFilesBeforeReading) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#else
    fs::resize_file((std::ofstream(dir / "big.csv"), dir / "big.csv"), std::uintmax_t{96} << 20);
    const Outcome o = Run({"--merge", "big.csv"}, "ulimit -v 150000 &&");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("big.csv: file too large for memory"), std::string::npos) << o.err;
#endif
}

}  // namespace
