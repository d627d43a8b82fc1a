// Known answers for every metric, from scikit-image 0.19 (peak_signal_noise_ratio,
// mean_squared_error, structural_similarity with gaussian_weights=True, sigma=1.5,
// use_sample_covariance=False, data_range=255; channel_axis for RGB) on the same
// formula pictures, and the edge cases: identical pictures, pictures too small for
// the window, and thread counts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "core/CodecExecution.h"
#include "lab/DiffPicture.h"
#include "lab/Metrics.h"
#include "lab/Ssim.h"
#include "tests/lab/LabPicture.h"

namespace {

constexpr double kNone = -1.0;

struct Known {
    int width, height, seed;
    int maxAbs;
    long changed;
    double mse, psnr, psnrR, psnrG, psnrB, psnrY, ssimY, ssimRgb;
};

const Known kKnown[] = {
    {23, 17, 0, 60, 141, 221.85933503836318, 24.670026538899087, 24.625943946790674, 26.175912349071595,
     23.588400012797873, 27.350294894871816, 0.97606936227595875, 0.9799149918495198},
    // The smallest picture with an SSIM: one window position.
    {11, 11, 3, 60, 44, 230.63360881542701, 24.501577662373741, 24.560121964179121, 25.728819242359631,
     23.499404018285176, 26.855682417815263, 0.97159358657493144, 0.98117723463224937},
    {40, 12, 5, 60, 173, 222.77777777777777, 24.652084933510345, 24.669108265390712, 25.927052812491681,
     23.654185300434378, 27.31942861067445, 0.97805501173487452, 0.97914539052273175},
    // Narrower than the window: PSNR, but no SSIM.
    {10, 30, 1, 60, 109, 225.54666666666665, 24.598439477847478, 24.527836461382613, 26.09784509622234,
     23.541404989775842, 27.011367758314751, kNone, kNone},
};

// SSIM to 1e-12: the window sums round in another order than the reference's
// filters, but only in the last places.
void ExpectNear(const std::optional<double>& got, double want) {
    if (want == kNone) {
        EXPECT_FALSE(got.has_value());
    } else {
        ASSERT_TRUE(got.has_value());
        EXPECT_NEAR(*got, want, 1e-12);
    }
}

TEST(MetricsTest, AgreeWithTheIndependentReference) {
    for (const Known& k : kKnown) {
        SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height));
        Bitmap a(k.width, k.height);
        Bitmap b(k.width, k.height);
        LabPicture::FillPair(a, b, k.seed);
        const Metrics m = Metrics::Measure(a.Pixels(), b.Pixels());
        EXPECT_FALSE(m.identical);
        EXPECT_EQ(m.maxAbsError, k.maxAbs);
        EXPECT_EQ(m.changedPixels, k.changed);
        EXPECT_NEAR(m.mse, k.mse, 1e-9);
        EXPECT_NEAR(m.psnr, k.psnr, 1e-9);
        EXPECT_NEAR(m.psnrR, k.psnrR, 1e-9);
        EXPECT_NEAR(m.psnrG, k.psnrG, 1e-9);
        EXPECT_NEAR(m.psnrB, k.psnrB, 1e-9);
        EXPECT_NEAR(m.psnrY, k.psnrY, 1e-9);
        ExpectNear(m.ssimY, k.ssimY);
        ExpectNear(m.ssimRgb, k.ssimRgb);
    }
}

TEST(MetricsTest, IdenticalPicturesHaveInfinitePsnrAndSsimOne) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{11, 11}, std::pair{31, 20}}) {
        Bitmap a(w, h);
        Bitmap b(w, h);
        LabPicture::FillPair(a, b, 2);
        const Metrics m = Metrics::Measure(a.Pixels(), a.Pixels());
        EXPECT_TRUE(m.identical);
        EXPECT_EQ(m.mse, 0.0);
        EXPECT_EQ(m.maxAbsError, 0);
        EXPECT_EQ(m.changedPixels, 0);
        for (double p : {m.psnr, m.psnrR, m.psnrG, m.psnrB, m.psnrY}) EXPECT_TRUE(std::isinf(p) && p > 0);
        EXPECT_EQ(m.ssimY.has_value(), w >= 11);
        if (m.ssimY) {
            EXPECT_EQ(*m.ssimY, 1.0);
            EXPECT_EQ(*m.ssimRgb, 1.0);
        }
    }
}

// One channel differing: the other channels' PSNR stays infinite and the pooled PSNR
// is the MSE of all three channels, not a mean of the channels' PSNRs.
TEST(MetricsTest, PsnrPoolsTheSamplesOfAllChannels) {
    Bitmap a(4, 4);
    Bitmap b(4, 4);
    b.Pixels().Pixel(2, 3)[2] = 12;  // red of one pixel off by 12
    const Metrics m = Metrics::Measure(a.Pixels(), b.Pixels());
    EXPECT_DOUBLE_EQ(m.mse, 144.0 / 48.0);
    EXPECT_DOUBLE_EQ(m.psnr, 10.0 * std::log10(255.0 * 255.0 / 3.0));
    EXPECT_DOUBLE_EQ(m.psnrR, 10.0 * std::log10(255.0 * 255.0 / 9.0));
    EXPECT_TRUE(std::isinf(m.psnrG) && std::isinf(m.psnrB));
    // Y moves by 0.299 * 12 at that pixel.
    EXPECT_DOUBLE_EQ(m.psnrY, 10.0 * std::log10(255.0 * 255.0 / ((0.299 * 12) * (0.299 * 12) / 16.0)));
    EXPECT_EQ(m.changedPixels, 1);
    EXPECT_EQ(m.maxAbsError, 12);
}

// The sums are split by rows in a fixed way, never by thread: every bit is the same
// on one thread and on many, and for the SSIM map's mean and its own values.
TEST(MetricsTest, SameBitsForEveryThreadCount) {
    Bitmap a(301, 197);
    Bitmap b(301, 197);
    LabPicture::FillPair(a, b, 7);
    const Metrics one = Metrics::Measure(a.Pixels(), b.Pixels(), 1);
    for (int threads : {2, 5, 16}) {
        const Metrics many = Metrics::Measure(a.Pixels(), b.Pixels(), threads);
        EXPECT_EQ(one.mse, many.mse);
        EXPECT_EQ(one.psnrY, many.psnrY);
        EXPECT_EQ(*one.ssimY, *many.ssimY);
        EXPECT_EQ(*one.ssimRgb, *many.ssimRgb);
        const CodecExecution::SimdPath path = CodecExecution::SimdFromEnvironment();
        EXPECT_EQ(Ssim::Map(a.Pixels(), b.Pixels(), Ssim::Channel::Y, 1, path),
                  Ssim::Map(a.Pixels(), b.Pixels(), Ssim::Channel::Y, threads, path));
    }
}

// Every vector path runs the same operations on each value in the same order, so all
// give the bits of the plain loops; the sizes give partial strips (wider than one
// vector with a rest, narrower than a vector, narrower than an AVX-512 vector) and
// several row items with a last odd row. Several test pictures against one reference
// (the sweep's way, the reference's sums shared) give each the bits it gets alone.
TEST(MetricsTest, SsimSameBitsOnEveryVectorPath) {
    using CodecExecution::SimdPath;
    const std::vector<Ssim::Channel> channels = {Ssim::Channel::Y, Ssim::Channel::Red, Ssim::Channel::Green,
                                                 Ssim::Channel::Blue};
    for (const auto& [width, height] : {std::pair{301, 197}, std::pair{141, 531}, std::pair{80, 23}}) {
        Bitmap a(width, height);
        Bitmap b(width, height);
        Bitmap c(width, height);
        Bitmap d(width, height);
        LabPicture::FillPair(a, b, width);
        LabPicture::FillPair(d, c, height);
        const std::vector<const PixelBuffer*> tests = {&b.Pixels(), &c.Pixels(), &a.Pixels()};
        const std::vector<double> plain = Ssim::Means(a.Pixels(), {&b.Pixels()}, channels, 3, SimdPath::Plain)[0];
        const std::vector<std::vector<double>> each = Ssim::Means(a.Pixels(), tests, channels, 2, SimdPath::Plain);
        ASSERT_EQ(each.size(), tests.size());
        for (std::size_t t = 0; t < tests.size(); ++t)
            EXPECT_EQ(each[t], Ssim::Means(a.Pixels(), {tests[t]}, channels, 1, SimdPath::Plain)[0]) << "test " << t;
        EXPECT_EQ(each[2], std::vector<double>(channels.size(), 1.0));  // the reference itself
        for (SimdPath path : {SimdPath::Sse2, SimdPath::Avx2, SimdPath::Avx512}) {
            if (!CodecExecution::Supported(path)) {
                std::printf("%s: not on this processor\n", CodecExecution::Name(path));
                continue;
            }
            EXPECT_EQ(Ssim::Means(a.Pixels(), {&b.Pixels()}, channels, 3, path)[0], plain)
                << CodecExecution::Name(path) << ", " << width << " x " << height;
            EXPECT_EQ(Ssim::Means(a.Pixels(), tests, channels, 2, path), each)
                << CodecExecution::Name(path) << ", " << width << " x " << height;
        }
    }
}

TEST(DiffPictureTest, ModesAndGains) {
    Bitmap a(12, 12);
    Bitmap b(12, 12);
    a.Pixels().Pixel(3, 4)[0] = 100;
    b.Pixels().Pixel(3, 4)[0] = 90;   // B - A = -10 in blue
    b.Pixels().Pixel(5, 6)[1] = 200;  // +200 in green
    Bitmap out(12, 12);
    struct Case {
        DiffPicture::Mode mode;
        double gain;
        int blueAt34, greenAt56, elsewhere;
    } cases[] = {
        {DiffPicture::Mode::Abs, 8.0, 80, 255, 0},  // |d| x 8, clamped
        {DiffPicture::Mode::Abs, 0.25, 3, 50, 0},   // 2.5 rounds away from zero
        {DiffPicture::Mode::Signed, 1.0, 118, 255, 128},
        {DiffPicture::Mode::Signed, 20.0, 0, 255, 128},  // clamped below
    };
    for (const Case& c : cases) {
        DiffPicture::Make(a.Pixels(), b.Pixels(), c.mode, c.gain, out.Pixels());
        EXPECT_EQ(out.Pixels().Pixel(3, 4)[0], c.blueAt34);
        EXPECT_EQ(out.Pixels().Pixel(5, 6)[1], c.greenAt56);
        EXPECT_EQ(out.Pixels().Pixel(0, 0)[2], c.elsewhere);
    }
    // Identical pictures: SSIM 1 everywhere, white, the border included.
    DiffPicture::Make(a.Pixels(), a.Pixels(), DiffPicture::Mode::Ssim, 1.0, out.Pixels());
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(out.Pixels().Pixel(x, y)[1], 255);
}

}  // namespace
