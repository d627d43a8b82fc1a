// A sweep point equals a fresh session of its step alone (the pixels, the rate
// estimate and the metrics), on the default path and on the plain single-threaded
// one; generations reach their fixed point.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "lab/Generations.h"
#include "lab/StepProbe.h"
#include "lab/Sweep.h"
#include "tests/lab/LabPicture.h"

namespace {

// Copies the whole buffer, stride times height, so a comparison also covers any bytes between the
// end of a row and the next. The copy stays valid when the source is later overwritten or
// destroyed.
std::vector<std::uint8_t> Bytes(const PixelBuffer& p) {
    return std::vector<std::uint8_t>(p.base, p.base + p.stride * static_cast<std::size_t>(p.height));
}

// A sweep point together with its own copy of the result's pixels, taken while the callback ran.
struct Point {
    SweepPoint point;
    std::vector<std::uint8_t> pixels;
};

// Runs a sweep with no progress callback and collects what the result callback delivers. The list
// Sweep::Run fills must have as many points as there were callbacks. The checks are EXPECT, not
// ASSERT, because a fatal assertion can't be used in a function that returns a value.
std::vector<Point> RunSweep(const PixelBuffer& picture, const std::vector<std::int32_t>& qualities,
                            int pointsPerPass = 1) {
    Sweep::Options options;
    options.qualities = qualities;
    options.pointsPerPass = pointsPerPass;
    std::vector<Point> got;
    std::vector<SweepPoint> points;
    EXPECT_TRUE(Sweep::Run(picture, options, &points, {}, [&](const SweepPoint& p, const PixelBuffer& result) {
        got.push_back({p, Bytes(result)});
    }));
    EXPECT_EQ(points.size(), got.size());
    return got;
}

// Compares with exact equality, without a tolerance: the runs must agree to the last bit of the
// result, whatever the path, thread count or points per pass.
void ExpectSameMetrics(const Metrics& a, const Metrics& b) {
    EXPECT_EQ(a.mse, b.mse);
    EXPECT_EQ(a.psnrY, b.psnrY);
    EXPECT_EQ(a.ssimY, b.ssimY);
    EXPECT_EQ(a.ssimRgb, b.ssimRgb);
    EXPECT_EQ(a.changedPixels, b.changedPixels);
}

// Both ends of the quality range and values between them. Each quality is run once per codec, so a
// sweep over this list has twelve points.
const std::vector<std::int32_t> kQualities = {1, 2, 37, 50, 99, 100};

// Four points per metrics pass: a full pass and one of two per codec.
TEST(SweepTest, EveryPointEqualsAFreshRunOfItsStep) {
    // 37 x 29 leaves partial 8 x 8 blocks at both edges, 64 x 48 leaves none, and 9 x 130 has a
    // last block column one pixel wide and a last row two pixels high.
    for (auto [w, h, perPass] : {std::tuple{37, 29, 1}, std::tuple{64, 48, 1}, std::tuple{9, 130, 1},
                                 std::tuple{37, 29, 4}, std::tuple{64, 48, 4}}) {
        Bitmap picture(w, h);
        LabPicture::FillScene(picture);
        const std::vector<Point> got = RunSweep(picture.Pixels(), kQualities, perPass);
        ASSERT_EQ(got.size(), 2 * kQualities.size());
        // Points come codec by codec, in list order within each: index 7 is the wavelet at
        // kQualities[1], quality 2.
        for (std::size_t i = 0; i < got.size(); ++i) {
            const LabStep& step = got[i].point.step;
            EXPECT_EQ(step.codec, i < kQualities.size() ? LabStep::Codec::Cosine : LabStep::Codec::Wavelet);
            EXPECT_EQ(step.quality, kQualities[i % kQualities.size()]);
            // A fresh session: both codecs over the picture as loaded, the one step.
            Bitmap fresh(picture.Pixels());
            // Both codecs are built before the step runs, because the step writes its result into
            // the bitmap they share. That is why the pixels and metrics below are read from fresh,
            // while picture stays the untouched reference.
            CBlockCodec block(fresh.Pixels());
            CWaveletCodec wavelet(fresh.Pixels());
            const Rate rate = step.codec == LabStep::Codec::Cosine ? StepProbe::RunCosine(block, step.quality)
                                                                   : StepProbe::RunWavelet(wavelet, step.quality);
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + step.Text() + ", " +
                         std::to_string(perPass) + " per pass");
            EXPECT_TRUE(got[i].pixels == Bytes(fresh.Pixels()));
            EXPECT_EQ(got[i].point.rate.available, rate.available);
            EXPECT_EQ(got[i].point.rate.bits, rate.bits);
            EXPECT_EQ(got[i].point.rate.zeroFraction, rate.zeroFraction);
            ExpectSameMetrics(got[i].point.metrics, Metrics::Measure(picture.Pixels(), fresh.Pixels()));
        }
    }
}

// A wavelet codec that loads its planes with its first pass gives the same estimate
// and pixels as one that loaded them when built.
TEST(StepProbeTest, WaveletCodecLoadingWithItsFirstPass) {
    Bitmap picture(37, 29);
    LabPicture::FillScene(picture);
    Bitmap early(picture.Pixels());
    Bitmap late(picture.Pixels());
    // Each codec gets its own bitmap, since a run overwrites the pixels. With a shared one, the
    // codec that loads late would read the other's result instead of the picture.
    CWaveletCodec now(early.Pixels(), CodecExecution::SimdFromEnvironment(), 2, CWaveletCodec::Load::Now);
    CWaveletCodec first(late.Pixels(), CodecExecution::SimdFromEnvironment(), 2, CWaveletCodec::Load::WithFirstPass);
    const Rate a = StepProbe::RunWavelet(now, 40);
    const Rate b = StepProbe::RunWavelet(first, 40);
    EXPECT_EQ(a.bits, b.bits);
    EXPECT_TRUE(Bytes(early.Pixels()) == Bytes(late.Pixels()));
}

// The codecs take their path and thread count from the environment when built.
class ScopedEnvironment {
public:
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. The name is kept as a pointer only, so it must outlive the object; the string
    // literals used here do.
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        if (old != nullptr) m_old = old;
        m_had = old != nullptr;
        setenv(name, value, 1);
    }
    // Puts the old value back, or removes the variable if there was none. m_had is needed because
    // an empty m_old could also mean a variable that was set to nothing.
    ~ScopedEnvironment() { m_had ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::string m_old;
    bool m_had;
};

TEST(SweepTest, PlainSingleThreadedGivesTheSameResults) {
    Bitmap picture(131, 77);
    LabPicture::FillScene(picture);
    const std::vector<Point> fast = RunSweep(picture.Pixels(), kQualities);
    std::vector<Point> plain;
    {
        // The variables must be set before RunSweep, where the codecs are built, and the block
        // ends before the comparisons so that later tests see the former environment again.
        ScopedEnvironment simd("MOZARO_SIMD", "plain");
        ScopedEnvironment threads("MOZARO_THREADS", "1");
        plain = RunSweep(picture.Pixels(), kQualities);
    }
    ASSERT_EQ(fast.size(), plain.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
        EXPECT_TRUE(fast[i].pixels == plain[i].pixels) << fast[i].point.step.Text();
        EXPECT_EQ(fast[i].point.rate.bits, plain[i].point.rate.bits) << fast[i].point.step.Text();
        ExpectSameMetrics(fast[i].point.metrics, plain[i].point.metrics);
    }
}

TEST(SweepTest, ProgressReportsEveryPointAndCanStop) {
    Bitmap picture(20, 20);
    LabPicture::FillScene(picture);
    for (int perPass : {1, 4}) {
        SCOPED_TRACE(std::to_string(perPass) + " per pass");
        Sweep::Options options;
        options.qualities = {10, 20, 30};
        options.pointsPerPass = perPass;
        std::vector<std::pair<std::size_t, std::size_t>> calls;
        std::vector<SweepPoint> points;
        // Progress is called once with 0 before any point is done and then after each point: three
        // qualities for two codecs give 0 to 6, seven calls, whatever the number of points per
        // pass.
        EXPECT_TRUE(Sweep::Run(picture.Pixels(), options, &points, [&](std::size_t done, std::size_t total) {
            calls.emplace_back(done, total);
            return true;
        }));
        const std::vector<std::pair<std::size_t, std::size_t>> all = {{0, 6}, {1, 6}, {2, 6}, {3, 6},
                                                                      {4, 6}, {5, 6}, {6, 6}};
        EXPECT_EQ(calls, all);
        // Stopping after the fourth point keeps the four done.
        EXPECT_FALSE(
            Sweep::Run(picture.Pixels(), options, &points, [](std::size_t done, std::size_t) { return done < 4; }));
        // The vector still held six points from the full run, so a size of 4 also shows that a run
        // replaces the old contents. The three cosine points come first, which makes the fourth
        // the first wavelet point.
        EXPECT_EQ(points.size(), 4u);
        EXPECT_EQ(points.back().step.codec, LabStep::Codec::Wavelet);
    }
}

// Lists hold single values and ranges with an optional step, each value within 1 to 100. Order is
// kept as written, and a range stops at the last step that fits: 90-100/4,1 gives 90, 94, 98 and
// then 1.
TEST(SweepTest, QualityLists) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::int32_t> qualities;
    } cases[] = {
        {"50", true, {50}},
        {"10,20,50", true, {10, 20, 50}},
        {"1-5", true, {1, 2, 3, 4, 5}},
        {"5-95/30", true, {5, 35, 65, 95}},
        {"90-100/4,1", true, {90, 94, 98, 1}},
        {"100-100", true, {100}},
        {"", false, {}},
        {"0", false, {}},
        {"101", false, {}},
        {"5-1", false, {}},
        {"1-10/0", false, {}},
        {"1,,2", false, {}},
        {"1-", false, {}},
        {"-5", false, {}},
        {"1-10/", false, {}},
        {" 5", false, {}},
        {"5 ", false, {}},
        {"5x", false, {}},
        {"+5,050", true, {5, 50}},  // whole numbers as everywhere: a sign, digits
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> q;
        // The output is compared only on success; what a rejected text leaves in it is not part of
        // the test.
        EXPECT_EQ(Sweep::ParseQualities(c.text, &q), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(q, c.qualities) << c.text;
        }
    }
}

// The wavelet codec continues from its own planes: the second run at the same quality
// changes nothing. The block codec starts from the picture shown each time.
TEST(GenerationsTest, RepeatedStepsReachTheirFixedPoint) {
    Bitmap picture(40, 24);
    LabPicture::FillScene(picture);
    const Generations::Result wavelet = Generations::Run(picture.Pixels(), LabStep{LabStep::Codec::Wavelet, 30}, 5);
    ASSERT_EQ(wavelet.points.size(), 5u);
    EXPECT_GT(wavelet.points[0].changedPixels, 0);
    // Generations count from 1: the first changes pixels, the second none, so the fixed point is
    // 2. The run still goes on to all five generations, each with the same error.
    EXPECT_EQ(wavelet.fixedPoint, 2);
    for (const GenerationPoint& g : wavelet.points) EXPECT_EQ(g.metrics.mse, wavelet.points[0].metrics.mse);

    // Grey 128 comes back as 127 at quality 50, then settles.
    Bitmap grey(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 3; ++k) grey.Pixels().Pixel(x, y)[k] = 128;
    const Generations::Result block = Generations::Run(grey.Pixels(), LabStep{LabStep::Codec::Cosine, 50}, 4);
    // All 16 x 16 pixels change, each by at most 1, so the fixed point cannot come before the
    // second generation.
    EXPECT_EQ(block.points[0].changedPixels, 256);
    EXPECT_EQ(block.points[0].metrics.maxAbsError, 1);
    ASSERT_TRUE(block.fixedPoint.has_value());
    EXPECT_GE(*block.fixedPoint, 2);

    // No fixed point within the count: none reported; stopping keeps what was done.
    const Generations::Result once = Generations::Run(picture.Pixels(), LabStep{LabStep::Codec::Wavelet, 30}, 1);
    // A fixed point shows only in a generation that changes nothing, and the single one run here
    // changes pixels.
    EXPECT_FALSE(once.fixedPoint.has_value());
    const Generations::Result stopped = Generations::Run(picture.Pixels(), LabStep{LabStep::Codec::Cosine, 50}, 10,
                                                         [](std::size_t done, std::size_t) { return done < 3; });
    // The callback refuses to go on at done = 3, so three of the ten generations remain and the
    // flag tells this from a full run.
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.points.size(), 3u);
}

}  // namespace
