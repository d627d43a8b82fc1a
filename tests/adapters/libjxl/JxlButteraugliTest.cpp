// The Butteraugli adapter against libjxl's own tool. Recorded: small codec outputs
// kept with their PNG copies in tests/data/butteraugli and the numbers butteraugli_main
// printed for them (README.md there says how they were made). Live, where the tool is
// installed (Debian's libjxl-devtools): the same files and pairs made here, written
// as PPM files (which the tool reads as sRGB, as it does a PNG without colour chunks).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapters/libjxl/JxlButteraugli.h"
#include "core/Bitmap.h"
#include "platform/bitmap/BmpReader.h"
#include "tests/adapters/OutsideTool.h"
#include "tests/lab/LabPicture.h"

namespace {

const std::string kData = std::string(MOZARO_TESTDATA_DIR) + "/butteraugli/";
const char* const kUnavailable = "Butteraugli is not available: built without libjxl (libjxl-dev)";
constexpr double kAgreement = 1e-3;  // relative, against the tool

struct Numbers {
    double maxDistance;
    double norm3;
};

void ExpectAgrees(const JxlButteraugli::Result& ours, const Numbers& tool, const std::string& what) {
    // The tool prints the 3-norm with six decimals: an exact zero is compared as such.
    EXPECT_NEAR(ours.maxDistance, tool.maxDistance, kAgreement * tool.maxDistance + 1e-9) << what;
    EXPECT_NEAR(ours.norm3, tool.norm3, kAgreement * tool.norm3 + 1e-6) << what;
}

std::unique_ptr<Bitmap> Load(const std::string& path) {
    BmpReader::Result r = BmpReader::LoadFile(path);
    EXPECT_TRUE(r.status.Ok()) << path << ": " << r.status.Message();
    return std::move(r.bitmap);
}

struct RecordedPair {
    std::string name;
    Numbers tool;
};

std::vector<RecordedPair> ReadRecorded() {
    std::vector<RecordedPair> pairs;
    std::ifstream in(kData + "expected.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        RecordedPair pair;
        fields >> pair.name >> pair.tool.maxDistance >> pair.tool.norm3;
        pairs.push_back(pair);
    }
    return pairs;
}

// Bit for bit.
bool SameMap(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A scene and the same with changes, or with the codec-like damage of FillPair; the
// seed moves the pattern.
void MakePair(Bitmap& original, Bitmap& distorted, int seed) {
    LabPicture::FillPair(original, distorted, seed);
    LabPicture::FillScene(original);
    const PixelBuffer& a = original.Pixels();
    const PixelBuffer& b = distorted.Pixels();
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int k = 0; k < 3; ++k) {
                const int d = (x * 7 + y * 3 + k * 11 + seed) % 9 == 0 ? 24 - 12 * k : 0;
                b.Pixel(x, y)[k] = static_cast<std::uint8_t>(std::clamp(a.Pixel(x, y)[k] + d, 0, 255));
            }
}

class ScopedThreads {
public:
    explicit ScopedThreads(const char* value) {
        if (const char* old = std::getenv("MOZARO_THREADS")) old_ = old;
        setenv("MOZARO_THREADS", value, 1);
    }
    ~ScopedThreads() {
        if (old_)
            setenv("MOZARO_THREADS", old_->c_str(), 1);
        else
            unsetenv("MOZARO_THREADS");
    }
    ScopedThreads(const ScopedThreads&) = delete;
    ScopedThreads& operator=(const ScopedThreads&) = delete;

private:
    std::optional<std::string> old_;
};

TEST(JxlButteraugli, AvailabilityAndVersion) {
    Bitmap a(16, 16);
    JxlButteraugli::Result result;
    const Status status = JxlButteraugli::Compare(a.Pixels(), a.Pixels(), false, &result);
    if (!JxlButteraugli::Available()) {
        EXPECT_EQ(status.Message(), kUnavailable);
        EXPECT_EQ(JxlButteraugli::Version(), "");
        return;
    }
    EXPECT_TRUE(status.Ok()) << status.Message();
    const std::string version = JxlButteraugli::Version();
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

class JxlButteraugliWithLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        if (!JxlButteraugli::Available()) GTEST_SKIP() << kUnavailable;
    }
};

TEST_F(JxlButteraugliWithLibrary, IdenticalPicturesGiveZero) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{64, 48}, {33, 600}}) {
        Bitmap a(w, h);
        LabPicture::FillScene(a);
        Bitmap b(a.Pixels());
        JxlButteraugli::Result result;
        ASSERT_TRUE(JxlButteraugli::Compare(a.Pixels(), b.Pixels(), true, 4, &result).Ok());
        EXPECT_EQ(result.maxDistance, 0.0);
        EXPECT_EQ(result.norm3, 0.0);
        ASSERT_EQ(result.map.size(), static_cast<std::size_t>(w) * h);
        EXPECT_EQ(*std::max_element(result.map.begin(), result.map.end()), 0.0f);
    }
}

TEST_F(JxlButteraugliWithLibrary, RecordedPairsAgreeWithTheTool) {
    const std::vector<RecordedPair> pairs = ReadRecorded();
    ASSERT_EQ(pairs.size(), 4u);
    for (const RecordedPair& pair : pairs) {
        const auto a = Load(kData + pair.name + "_original.bmp");
        const auto b = Load(kData + pair.name + "_distorted.bmp");
        ASSERT_TRUE(a && b);
        JxlButteraugli::Result result;
        const Status status = JxlButteraugli::Compare(a->Pixels(), b->Pixels(), false, &result);
        ASSERT_TRUE(status.Ok()) << status.Message();
        EXPECT_TRUE(result.map.empty());
        ExpectAgrees(result, pair.tool, pair.name);
    }
}

// The map's rows are the picture's as shown: damage to the top quarter shows in the
// map's first rows, and rows well below its reach (under 80 rows) are exactly 0.
TEST_F(JxlButteraugliWithLibrary, MapRowsRunTopFirst) {
    const int w = 64;
    const int h = 320;
    Bitmap a(w, h);
    LabPicture::FillScene(a);
    Bitmap b(a.Pixels());
    // Memory rows are bottom-up: rows 3h/4..h-1 are the shown top quarter.
    for (int y = 3 * h / 4; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                if ((x + y) % 2 == 0) b.Pixels().Pixel(x, y)[k] = static_cast<std::uint8_t>(255 - a.Pixels().Pixel(x, y)[k]);
    JxlButteraugli::Result result;
    ASSERT_TRUE(JxlButteraugli::Compare(a.Pixels(), b.Pixels(), true, 1, &result).Ok());
    ASSERT_EQ(result.map.size(), static_cast<std::size_t>(w) * h);
    auto rowsMax = [&](int from, int to) {
        return *std::max_element(result.map.begin() + from * w, result.map.begin() + to * w);
    };
    EXPECT_GT(rowsMax(0, h / 4), 1.0f);
    EXPECT_EQ(rowsMax(h / 2, h), 0.0f);
    EXPECT_EQ(rowsMax(0, h), static_cast<float>(result.maxDistance));
}

// The same bits for every thread count, including counts that cut a tall pair into
// bands of rows, and through MOZARO_THREADS.
TEST_F(JxlButteraugliWithLibrary, SameMapForEveryThreadCount) {
    Bitmap a(72, 1500);
    Bitmap b(72, 1500);
    MakePair(a, b, 3);
    JxlButteraugli::Result one;
    ASSERT_TRUE(JxlButteraugli::Compare(a.Pixels(), b.Pixels(), true, 1, &one).Ok());
    EXPECT_GT(one.maxDistance, 0.5);
    for (int threads : {2, 3, 5, 16}) {
        JxlButteraugli::Result many;
        ASSERT_TRUE(JxlButteraugli::Compare(a.Pixels(), b.Pixels(), true, threads, &many).Ok());
        EXPECT_TRUE(SameMap(one.map, many.map)) << threads << " threads";
        EXPECT_EQ(std::memcmp(&one.maxDistance, &many.maxDistance, sizeof(double)), 0) << threads;
        EXPECT_EQ(std::memcmp(&one.norm3, &many.norm3, sizeof(double)), 0) << threads;
    }
    const ScopedThreads threads("4");
    JxlButteraugli::Result fromEnvironment;
    ASSERT_TRUE(JxlButteraugli::Compare(a.Pixels(), b.Pixels(), true, &fromEnvironment).Ok());
    EXPECT_TRUE(SameMap(one.map, fromEnvironment.map));
}

// A cancel is asked as each band begins (72 x 1500 on 5 threads: 5 bands of 300
// rows, on threads of their own) and by the waiting caller: a token that never says
// stop gives the numbers and map of a call without one; one that says stop from the
// start leaves every band out and ends the call as cancelled, nothing written; one
// that says stop only to the waiting caller lets every band begin and still ends the
// call as cancelled, at the caller's first question, and the next call waits for the
// bands left behind and gives the whole numbers again.
TEST_F(JxlButteraugliWithLibrary, CancelStopsTheBandsAndTheWait) {
    Bitmap a(72, 1500);
    Bitmap b(72, 1500);
    MakePair(a, b, 5);
    JxlButteraugli::Result plain;
    ASSERT_TRUE(JxlButteraugli::Compare(a.Pixels(), b.Pixels(), true, 5, &plain).Ok());

    std::atomic<int> asked{0};
    JxlButteraugli::Result result;
    ASSERT_TRUE(
        JxlButteraugli::Compare(a.Pixels(), b.Pixels(), true, 5, MetricCancel([&] { return ++asked < 0; }), &result)
            .Ok());
    EXPECT_TRUE(SameMap(plain.map, result.map));
    EXPECT_EQ(std::memcmp(&plain.norm3, &result.norm3, sizeof(double)), 0);
    EXPECT_GE(asked.load(), 5);

    result = JxlButteraugli::Result{};
    result.maxDistance = -1.0;
    EXPECT_THROW((void)JxlButteraugli::Compare(a.Pixels(), b.Pixels(), true, 5, MetricCancel([] { return true; }),
                                               &result),
                 MetricCancelled);
    EXPECT_EQ(result.maxDistance, -1.0);
    EXPECT_TRUE(result.map.empty());

    // A taller pair, so that the bands outlast the caller's first question by far.
    Bitmap tallA(200, 3000);
    Bitmap tallB(200, 3000);
    MakePair(tallA, tallB, 6);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> bandsAsked{0};
    std::atomic<int> callerAsked{0};
    const MetricCancel onlyTheCaller([&] {
        if (std::this_thread::get_id() != caller) return ++bandsAsked < 0;
        ++callerAsked;
        return true;
    });
    EXPECT_THROW((void)JxlButteraugli::Compare(tallA.Pixels(), tallB.Pixels(), false, 5, onlyTheCaller, &result),
                 MetricCancelled);
    EXPECT_EQ(callerAsked.load(), 1);
    // A call that comes while those bands run waits for them, and is cancelled too.
    EXPECT_THROW((void)JxlButteraugli::Compare(tallA.Pixels(), tallB.Pixels(), false, 5,
                                               MetricCancel([] { return true; }), &result),
                 MetricCancelled);
    JxlButteraugli::Result tall;
    JxlButteraugli::Result tallOne;
    ASSERT_TRUE(JxlButteraugli::Compare(tallA.Pixels(), tallB.Pixels(), true, 5, &tall).Ok());
    EXPECT_LE(bandsAsked.load(), 5);  // no band asked after the caller had left
    ASSERT_TRUE(JxlButteraugli::Compare(tallA.Pixels(), tallB.Pixels(), true, 1, &tallOne).Ok());
    EXPECT_TRUE(SameMap(tall.map, tallOne.map));

    // One band: the one question comes before the library's call, on the caller.
    int one = 0;
    EXPECT_THROW((void)JxlButteraugli::Compare(a.Pixels(), b.Pixels(), false, 1,
                                               MetricCancel([&] { return ++one > 0; }), &result),
                 MetricCancelled);
    EXPECT_EQ(one, 1);
}

TEST_F(JxlButteraugliWithLibrary, RefusesWhatItCannotCompare) {
    Bitmap a(20, 10);
    Bitmap wider(21, 10);
    Bitmap taller(20, 11);
    JxlButteraugli::Result result;
    struct Case {
        const PixelBuffer& original;
        const PixelBuffer& distorted;
        int threads;
        JxlButteraugli::Result* result;
        const char* message;
    };
    const PixelBuffer empty;
    const Case cases[] = {
        {a.Pixels(), wider.Pixels(), 1, &result, "Butteraugli: the pictures differ in size"},
        {a.Pixels(), taller.Pixels(), 1, &result, "Butteraugli: the pictures differ in size"},
        {empty, empty, 1, &result, "Butteraugli: the original picture is empty"},
        {a.Pixels(), a.Pixels(), 0, &result, "Butteraugli: the thread count must be at least 1"},
        {a.Pixels(), a.Pixels(), 1, nullptr, "Butteraugli: no result given"},
    };
    for (const Case& c : cases) EXPECT_EQ(JxlButteraugli::Compare(c.original, c.distorted, false, c.threads, c.result).Message(), c.message);
}

// --- live, against butteraugli_main -------------------------------------------------

std::string FindTool() {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::istringstream in(dirs);
    std::string dir;
    while (std::getline(in, dir, ':')) {
        const std::string candidate = dir + "/butteraugli_main";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
}

std::optional<Numbers> RunTool(const std::string& tool, const std::string& a, const std::string& b) {
    const std::string command = "'" + tool + "' '" + a + "' '" + b + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    char line[256];
    std::string text;
    while (std::fgets(line, sizeof line, pipe) != nullptr) text += line;
    if (pclose(pipe) != 0) return std::nullopt;
    Numbers numbers{};
    if (std::sscanf(text.c_str(), "%lf\n3-norm: %lf", &numbers.maxDistance, &numbers.norm3) != 2) return std::nullopt;
    return numbers;
}

class JxlButteraugliLive : public JxlButteraugliWithLibrary {
protected:
    void SetUp() override {
        JxlButteraugliWithLibrary::SetUp();
        if (IsSkipped()) return;
        tool_ = FindTool();
        if (tool_.empty()) GTEST_SKIP() << "butteraugli_main is not installed (libjxl-devtools)";
        std::string pattern = ::testing::TempDir() + "butteraugli_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern + "/";
    }
    void TearDown() override {
        if (folder_.empty()) return;
        for (const std::string& f : files_) std::remove(f.c_str());
        rmdir(folder_.c_str());
    }
    std::string Ppm(const std::string& name, const PixelBuffer& pixels) {
        files_.push_back(folder_ + name + ".ppm");
        OutsideTool::WritePpm(files_.back(), pixels);
        return files_.back();
    }
    std::string tool_;
    std::string folder_;
    std::vector<std::string> files_;
};

TEST_F(JxlButteraugliLive, RecordedPngPairs) {
    for (const RecordedPair& pair : ReadRecorded()) {
        const std::optional<Numbers> tool =
            RunTool(tool_, kData + pair.name + "_original.png", kData + pair.name + "_distorted.png");
        ASSERT_TRUE(tool) << pair.name;
        // The tool on this machine still prints what was recorded.
        EXPECT_NEAR(tool->maxDistance, pair.tool.maxDistance, kAgreement * pair.tool.maxDistance + 1e-9) << pair.name;
        const auto a = Load(kData + pair.name + "_original.bmp");
        const auto b = Load(kData + pair.name + "_distorted.bmp");
        ASSERT_TRUE(a && b);
        JxlButteraugli::Result result;
        ASSERT_TRUE(JxlButteraugli::Compare(a->Pixels(), b->Pixels(), false, &result).Ok());
        ExpectAgrees(result, *tool, pair.name);
    }
}

// Pairs made here: odd sizes, the smallest the library measures (8 x 8), a wide one
// and a tall one that many threads compare in bands.
TEST_F(JxlButteraugliLive, PairsMadeHere) {
    const struct {
        int width, height, seed;
    } sizes[] = {{8, 8, 1}, {37, 23, 2}, {300, 40, 5}, {48, 1100, 7}};
    for (const auto& s : sizes) {
        Bitmap a(s.width, s.height);
        Bitmap b(s.width, s.height);
        MakePair(a, b, s.seed);
        const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height);
        const std::optional<Numbers> tool = RunTool(tool_, Ppm(name + "a", a.Pixels()), Ppm(name + "b", b.Pixels()));
        ASSERT_TRUE(tool) << name;
        EXPECT_GT(tool->maxDistance, 0.1) << name;
        JxlButteraugli::Result result;
        ASSERT_TRUE(JxlButteraugli::Compare(a.Pixels(), b.Pixels(), false, 8, &result).Ok());
        ExpectAgrees(result, *tool, name);
    }
}

}  // namespace
