// Every way the lab's kernels can run (the plain kernels, each vector path the
// processor has, one thread or several) must give the bits of the plain path on one
// thread: the SSIM means and maps, MS-SSIM, the rows of the sample statistics, and the
// whole Metrics with the path that MOZARO_SIMD names.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/CodecExecution.h"
#include "lab/MetricKernels.h"
#include "lab/Metrics.h"
#include "lab/MetricCancel.h"
#include "lab/MsSsim.h"
#include "lab/Ssim.h"
#include "tests/core/SimdPaths.h"
#include "tests/lab/LabPicture.h"

namespace {

using CodecExecution::SimdPath;

constexpr int kManyThreads = 8;

using Paths = SimdPaths::All<kManyThreads>;
using PathNames = SimdPaths::Names;

// Bit for bit, so that -0 and 0 (or two NaNs) would differ too.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// MOZARO_SIMD set for one scope, the previous value back afterwards.
class ScopedSimd {
public:
    explicit ScopedSimd(const char* value) {
        if (const char* old = std::getenv("MOZARO_SIMD")) old_ = old;
        setenv("MOZARO_SIMD", value, 1);
    }
    ~ScopedSimd() {
        if (old_) {
            setenv("MOZARO_SIMD", old_->c_str(), 1);
        } else {
            unsetenv("MOZARO_SIMD");
        }
    }
    ScopedSimd(const ScopedSimd&) = delete;
    ScopedSimd& operator=(const ScopedSimd&) = delete;

private:
    std::optional<std::string> old_;
};

// Sizes: the smallest with an SSIM; narrower than an AVX-512 vector of outputs; a
// strip and a bit (64 map columns + 1); several strips with a rest and several row
// items of 256 with a last odd row; a picture narrower than the window (no SSIM,
// statistics only).
const std::pair<int, int> kSizes[] = {{11, 11}, {17, 40}, {75, 23}, {141, 531}, {301, 197}, {10, 30}};

template <class T>
class MetricPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CodecExecution::Supported(T::kSimd)) {
            GTEST_SKIP() << CodecExecution::Name(T::kSimd) << " is not available on this processor";
        }
    }
};

TYPED_TEST_SUITE(MetricPathsTest, Paths, PathNames);

// The table a path runs is the one compiled for it (the SSE2 path is the plain one),
// and MOZARO_SIMD picks it for Metrics and the lab.
TYPED_TEST(MetricPathsTest, PathPicksItsOwnKernels) {
    const MetricKernels* expected = &kMetricKernelsPlain;
#if defined(__x86_64__)
    if (__builtin_cpu_supports("fma")) {
        if (TypeParam::kSimd == SimdPath::Avx2) expected = &kMetricKernelsAvx2;
        if (TypeParam::kSimd == SimdPath::Avx512) expected = &kMetricKernelsAvx512;
    }
#endif
    EXPECT_EQ(&MetricKernelsFor(TypeParam::kSimd), expected);
    const ScopedSimd simd(CodecExecution::Name(TypeParam::kSimd));
    EXPECT_EQ(&MetricKernelsFor(CodecExecution::SimdFromEnvironment()), expected);
}

// Three test pictures against one reference (one of them the reference itself), all
// four channels, and the maps of Y and of one stored channel.
TYPED_TEST(MetricPathsTest, SsimMeansAndMapsMatchThePlainPath) {
    const std::vector<Ssim::Channel> channels = {Ssim::Channel::Y, Ssim::Channel::Red, Ssim::Channel::Green,
                                                 Ssim::Channel::Blue};
    for (const auto& [width, height] : kSizes) {
        if (width < Ssim::kWindow || height < Ssim::kWindow) continue;
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Bitmap a(width, height);
        Bitmap b(width, height);
        Bitmap c(width, height);
        Bitmap d(width, height);
        LabPicture::FillPair(a, b, width + height);
        LabPicture::FillPair(d, c, width * 3);
        const std::vector<const PixelBuffer*> tests = {&b.Pixels(), &c.Pixels(), &a.Pixels()};
        const auto plain = Ssim::Means(a.Pixels(), tests, channels, 1, SimdPath::Plain);
        const auto got = Ssim::Means(a.Pixels(), tests, channels, TypeParam::kThreads, TypeParam::kSimd);
        ASSERT_EQ(got.size(), plain.size());
        for (std::size_t t = 0; t < tests.size(); ++t) EXPECT_TRUE(SameBits(got[t], plain[t])) << "test " << t;
        for (Ssim::Channel channel : {Ssim::Channel::Y, Ssim::Channel::Green}) {
            EXPECT_TRUE(SameBits(Ssim::Map(a.Pixels(), b.Pixels(), channel, TypeParam::kThreads, TypeParam::kSimd),
                                 Ssim::Map(a.Pixels(), b.Pixels(), channel, 1, SimdPath::Plain)))
                << "channel " << static_cast<int>(channel);
        }
    }
}

// MS-SSIM of three test pictures against one reference (one of them the reference
// itself): its first scale from the pixels, the others from planes of doubles. Sizes:
// the smallest, odd at every scale, and planes of several strips and row items (the
// second scale of 700 x 561 is 350 x 281).
TYPED_TEST(MetricPathsTest, MsSsimMatchesThePlainPath) {
    for (const auto& [width, height] : {std::pair{161, 161}, std::pair{177, 165}, std::pair{700, 561}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Bitmap a(width, height);
        Bitmap b(width, height);
        Bitmap c(width, height);
        LabPicture::FillPair(a, b, width + height);
        LabPicture::FillBlur(a, c);
        const std::vector<const PixelBuffer*> tests = {&b.Pixels(), &c.Pixels(), &a.Pixels()};
        const auto plain = MsSsim::YEach(a.Pixels(), tests, 1, SimdPath::Plain);
        // With a cancel token that never says stop: asked at every band, it changes no bit.
        const std::atomic<bool> never{false};
        const auto got = MsSsim::YEach(a.Pixels(), tests, TypeParam::kThreads, TypeParam::kSimd, MetricCancel(&never));
        ASSERT_EQ(got.size(), plain.size());
        for (std::size_t t = 0; t < tests.size(); ++t) {
            ASSERT_TRUE(got[t].has_value() && plain[t].has_value());
            EXPECT_TRUE(SameBits(*got[t], *plain[t])) << "test " << t;
        }
    }
}

// Rows of every width from 1 to a few vectors and a long one, of noise, of the
// largest differences and of equal samples, several rows into one sum.
TYPED_TEST(MetricPathsTest, MetricRowsMatchThePlainKernels) {
    const MetricKernels& kernels = MetricKernelsFor(TypeParam::kSimd);
    std::mt19937 random(20);
    std::vector<int> widths;
    for (int w = 1; w <= 70; ++w) widths.push_back(w);
    widths.push_back(1029);
    for (int width : widths) {
        SCOPED_TRACE("width " + std::to_string(width));
        constexpr int kRows = 4;
        const std::size_t n = static_cast<std::size_t>(width) * 3;
        std::vector<std::uint8_t> a(n * kRows), b(n * kRows);
        for (std::size_t i = 0; i < n; ++i) {
            a[i] = static_cast<std::uint8_t>(random());  // noise
            b[i] = static_cast<std::uint8_t>(random());
            a[n + i] = 0;  // the largest differences, both signs
            b[n + i] = i % 2 == 0 ? 255 : 0;
            a[2 * n + i] = b[2 * n + i] = static_cast<std::uint8_t>(random());  // equal
            a[3 * n + i] = static_cast<std::uint8_t>(random());                 // small differences
            b[3 * n + i] = static_cast<std::uint8_t>(a[3 * n + i] ^ (random() % 4));
        }
        MetricRowStats want, got;
        std::vector<int> d(n);
        std::vector<double> e(static_cast<std::size_t>(width));
        for (int row = 0; row < kRows; ++row) {
            const std::size_t at = static_cast<std::size_t>(row) * n;
            kMetricKernelsPlain.metricRow(a.data() + at, b.data() + at, width, d.data(), e.data(), want);
            kernels.metricRow(a.data() + at, b.data() + at, width, d.data(), e.data(), got);
        }
        for (int k = 0; k < 3; ++k) EXPECT_EQ(got.sse[k], want.sse[k]);
        EXPECT_TRUE(SameBits(got.sseY, want.sseY));
        EXPECT_EQ(got.maxAbs, want.maxAbs);
        EXPECT_EQ(got.changed, want.changed);
        EXPECT_EQ(got.maxAbs, 255);
    }
}

// Metrics with the path MOZARO_SIMD names and the thread count given: every field the
// bits of the plain path on one thread.
TYPED_TEST(MetricPathsTest, MetricsMatchThePlainPath) {
    for (const auto& [width, height] : kSizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Bitmap a(width, height);
        Bitmap b(width, height);
        Bitmap c(width, height);
        LabPicture::FillPair(a, b, width);
        LabPicture::FillScene(c);
        const std::vector<const PixelBuffer*> tests = {&b.Pixels(), &c.Pixels()};
        std::vector<Metrics> want, got;
        {
            const ScopedSimd simd("plain");
            want = Metrics::MeasureEach(a.Pixels(), tests, 1);
        }
        {
            const ScopedSimd simd(CodecExecution::Name(TypeParam::kSimd));
            got = Metrics::MeasureEach(a.Pixels(), tests, TypeParam::kThreads);
        }
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t t = 0; t < tests.size(); ++t) {
            SCOPED_TRACE("test " + std::to_string(t));
            const Metrics& g = got[t];
            const Metrics& w = want[t];
            EXPECT_EQ(g.identical, w.identical);
            EXPECT_EQ(g.maxAbsError, w.maxAbsError);
            EXPECT_EQ(g.changedPixels, w.changedPixels);
            for (const auto& [x, y] :
                 {std::pair{g.mse, w.mse}, std::pair{g.psnr, w.psnr}, std::pair{g.psnrR, w.psnrR},
                  std::pair{g.psnrG, w.psnrG}, std::pair{g.psnrB, w.psnrB}, std::pair{g.psnrY, w.psnrY}})
                EXPECT_TRUE(SameBits(x, y));
            ASSERT_EQ(g.ssimY.has_value(), w.ssimY.has_value());
            if (w.ssimY) {
                EXPECT_TRUE(SameBits(*g.ssimY, *w.ssimY));
                EXPECT_TRUE(SameBits(*g.ssimRgb, *w.ssimRgb));
            }
        }
    }
}

}  // namespace
