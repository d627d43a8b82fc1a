// Stopping the slow metrics part-way: each pass asks its MetricCancel only at its
// boundaries (scales, bands of rows), stops at the first "yes" without asking again,
// and ends as cancelled (MetricCancelled), never with a number; a token that never
// says stop changes no bit of the result.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "core/CodecExecution.h"
#include "lab/MetricCancel.h"
#include "lab/Metrics.h"
#include "lab/MsSsim.h"
#include "lab/Ssimulacra2.h"
#include "tests/lab/LabPicture.h"

namespace {

using CodecExecution::SimdPath;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A token that says stop from its `stopAt`-th question on (never for 0), counting
// the questions.
struct Counting {
    int stopAt = 0;
    std::atomic<int> asked{0};
    MetricCancel Token() {
        return MetricCancel([this] { return ++asked >= stopAt && stopAt > 0; });
    }
};

// One metric's pass on one pair with a token: its number, or empty when cancelled.
using Pass = std::function<std::optional<double>(const PixelBuffer&, const PixelBuffer&, int threads,
                                                 const MetricCancel&)>;

struct Case {
    const char* name;
    Pass pass;
};

std::optional<double> Ssimulacra2Pass(const PixelBuffer& a, const PixelBuffer& b, int threads,
                                      const MetricCancel& cancel) {
    try {
        return Ssimulacra2::Measure(a, b, threads, nullptr, cancel)->score;
    } catch (const MetricCancelled&) {
        return std::nullopt;
    }
}

std::optional<double> MsSsimPass(const PixelBuffer& a, const PixelBuffer& b, int threads,
                                 const MetricCancel& cancel) {
    try {
        return MsSsim::YEach(a, {&b}, threads, CodecExecution::SimdFromEnvironment(), cancel)[0];
    } catch (const MetricCancelled&) {
        return std::nullopt;
    }
}

const Case kCases[] = {{"SSIMULACRA 2.1", Ssimulacra2Pass}, {"MS-SSIM", MsSsimPass}};

// On one thread the questions come in order: stopped at the first, the second (after
// the first band) or the last, a pass asks exactly that many and is cancelled; never
// stopped, it asks them all and gives the bits of a pass without a token, on one
// thread and on several. 420 x 600 gives SSIMULACRA 2.1 six scales of up to 19 bands
// and MS-SSIM three bands at its first scale.
TEST(MetricCancelTest, PassesStopAtTheFirstYesAndOnlyThen) {
    Bitmap a(420, 600);
    Bitmap b(420, 600);
    LabPicture::FillPair(a, b, 7);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> plain = c.pass(a.Pixels(), b.Pixels(), 1, MetricCancel());
        ASSERT_TRUE(plain);
        Counting all;
        const std::optional<double> counted = c.pass(a.Pixels(), b.Pixels(), 1, all.Token());
        ASSERT_TRUE(counted);
        EXPECT_TRUE(SameBits(*plain, *counted));
        const int questions = all.asked.load();
        ASSERT_GE(questions, 4);
        for (const int stopAt : {1, 2, 3, questions}) {
            SCOPED_TRACE("stop at question " + std::to_string(stopAt));
            Counting cut{stopAt};
            EXPECT_FALSE(c.pass(a.Pixels(), b.Pixels(), 1, cut.Token()));
            EXPECT_EQ(cut.asked.load(), stopAt);
        }
        for (const int threads : {3, 8}) {
            Counting never;
            const std::optional<double> many = c.pass(a.Pixels(), b.Pixels(), threads, never.Token());
            ASSERT_TRUE(many);
            EXPECT_TRUE(SameBits(*plain, *many)) << threads << " threads";
            // Told after its first band, a pass on many threads stops too, well before
            // the end (the band's own threads may ask once each before they hear).
            Counting cut{2};
            EXPECT_FALSE(c.pass(a.Pixels(), b.Pixels(), threads, cut.Token())) << threads << " threads";
            EXPECT_LT(cut.asked.load(), questions) << threads << " threads";
        }
        // A cancelled pass leaves nothing behind for the next (MS-SSIM's calls share
        // the memory of their smaller scales).
        const std::optional<double> after = c.pass(a.Pixels(), b.Pixels(), 8, MetricCancel());
        ASSERT_TRUE(after);
        EXPECT_TRUE(SameBits(*plain, *after));
    }
}

// A flag works as a token, and Metrics::Measure hands its token to every metric the
// choice adds: a set flag cancels the whole measurement, a clear one changes nothing.
TEST(MetricCancelTest, MeasureWithAChoiceIsCancelledAsAWhole) {
    Bitmap a(200, 180);
    Bitmap b(200, 180);
    LabPicture::FillPair(a, b, 3);
    MetricChoice choice;
    choice.msssim = true;
    choice.ssimulacra2 = true;
    std::atomic<bool> flag{false};
    const Metrics plain = Metrics::Measure(a.Pixels(), b.Pixels(), 2, choice);
    const Metrics flagged = Metrics::Measure(a.Pixels(), b.Pixels(), 2, choice, MetricCancel(&flag));
    ASSERT_TRUE(flagged.msssimY && flagged.ssimulacra2);
    EXPECT_TRUE(SameBits(*plain.msssimY, *flagged.msssimY));
    EXPECT_TRUE(SameBits(*plain.ssimulacra2, *flagged.ssimulacra2));
    flag.store(true);
    EXPECT_THROW((void)Metrics::Measure(a.Pixels(), b.Pixels(), 2, choice, MetricCancel(&flag)), MetricCancelled);
    // The adapter hook is asked only when the core's metrics were not cancelled, and
    // gets the token.
    choice.msssim = choice.ssimulacra2 = false;
    choice.butteraugli = true;
    int hooked = 0;
    choice.butteraugliOf = [&](const PixelBuffer&, const PixelBuffer&, const MetricCancel& cancel, Metrics* m) {
        ++hooked;
        cancel.Check();
        m->butteraugliMax = 1.0;
        return Status{};
    };
    EXPECT_THROW((void)Metrics::Measure(a.Pixels(), b.Pixels(), 2, choice, MetricCancel(&flag)), MetricCancelled);
    EXPECT_EQ(hooked, 0);
    flag.store(false);
    EXPECT_EQ(Metrics::Measure(a.Pixels(), b.Pixels(), 2, choice, MetricCancel(&flag)).butteraugliMax, 1.0);
    EXPECT_EQ(hooked, 1);
}

}  // namespace
