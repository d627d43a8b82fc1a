// BD-rate's two exact answers, numbers from an independent implementation (scipy
// 1.10's PchipInterpolator.integrate and numpy's polyfit, at development time), and
// the refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lab/BdRate.h"

namespace {

using Interp = BdRate::Interpolation;

const BdRate::Curve kA = {{0.5, 1, 2, 4, 8}, {30, 33, 36.5, 39, 41}};

TEST(BdRateTest, IdenticalCurvesAndHalfTheRate) {
    BdRate::Curve half = kA;
    for (double& r : half.rate) r /= 2;
    for (Interp interp : {Interp::Pchip, Interp::Cubic}) {
        const BdRate::Result same = BdRate::Compute(kA, kA, interp);
        ASSERT_TRUE(same.status.Ok()) << same.status.Message();
        EXPECT_NEAR(same.bdRatePercent, 0.0, 1e-12);
        EXPECT_NEAR(*same.bdMetric, 0.0, 1e-12);
        const BdRate::Result r = BdRate::Compute(kA, half, interp);
        EXPECT_NEAR(r.bdRatePercent, -50.0, 1e-9);
    }
}

TEST(BdRateTest, AgreesWithTheIndependentReference) {
    const BdRate::Curve b = {{0.4, 0.9, 1.7, 3.6, 7}, {30.2, 33.5, 36.4, 39.5, 41.5}};
    // Not monotone in its slopes, with two close points: PCHIP's limited slopes matter.
    const BdRate::Curve c = {{0.3, 0.6, 0.62, 1.5, 3.0, 3.1}, {28, 31, 31.2, 35, 38.5, 38.6}};
    struct Case {
        const BdRate::Curve* b;
        Interp interp;
        double rate, metric;
    } cases[] = {
        {&b, Interp::Pchip, -19.332470905864, 0.854742560053},
        {&b, Interp::Cubic, -19.059146672770, 0.831780504223},
        {&c, Interp::Pchip, -4.537727520900, 0.203240192113},
        {&c, Interp::Cubic, -3.158781068026, 0.136876056643},
    };
    for (const Case& k : cases) {
        const BdRate::Result r = BdRate::Compute(kA, *k.b, k.interp);
        ASSERT_TRUE(r.status.Ok()) << r.status.Message();
        EXPECT_NEAR(r.bdRatePercent, k.rate, 1e-9);
        EXPECT_NEAR(*r.bdMetric, k.metric, 1e-9);
    }
}

// Points without a rate or with an infinite PSNR (identical pictures) are left out;
// what is left must still be 4 points and overlap.
TEST(BdRateTest, RefusesTooFewPointsAndNoOverlap) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    BdRate::Curve withGaps = {{0.5, 1, 2, 4, 8, nan, 9}, {30, 33, 36.5, 39, 41, 45, inf}};
    EXPECT_NEAR(BdRate::Compute(kA, withGaps, Interp::Pchip).bdRatePercent, 0.0, 1e-12);
    const BdRate::Curve three = {{1, 2, 4, 0.0}, {30, 33, 36, 38}};
    EXPECT_EQ(BdRate::Compute(kA, three, Interp::Pchip).status.Message(), "curve B has fewer than 4 usable points");
    EXPECT_EQ(BdRate::Compute(three, kA, Interp::Cubic).status.Message(), "curve A has fewer than 4 usable points");
    // Repeated metric values count once.
    const BdRate::Curve repeated = {{1, 2, 3, 4, 5}, {30, 30, 31, 31, 32}};
    EXPECT_FALSE(BdRate::Compute(kA, repeated, Interp::Pchip).status.Ok());
    const BdRate::Curve above = {{0.5, 1, 2, 4}, {50, 51, 52, 53}};
    const BdRate::Result r = BdRate::Compute(kA, above, Interp::Pchip);
    EXPECT_EQ(r.status.Message(), "the curves' metric ranges do not overlap");
    // Overlapping metrics but not rates: BD-rate without BD-metric.
    const BdRate::Curve far = {{100, 200, 400, 800}, {31, 34, 37, 40}};
    const BdRate::Result f = BdRate::Compute(kA, far, Interp::Pchip);
    EXPECT_TRUE(f.status.Ok());
    EXPECT_FALSE(f.bdMetric.has_value());
}

// Well-formed curves at the ends of the range of numbers: every result is a finite
// number or a refusal with a reason, never inf or NaN. A metric range of +-1e308 is
// integrated (scaled) and gives the exact answer; rates 10^600 times higher and a
// BD-metric beyond 1.8e308 cannot be shown (10^600 times lower is -100 %); points bunched within 1e-9 of each other leave
// the cubic fit's equations unsolvable.
TEST(BdRateTest, EveryResultIsFiniteOrRefused) {
    const BdRate::Curve wide = {{1, 2, 3, 4}, {-1e308, -5e307, 5e307, 1e308}};
    const BdRate::Curve tiny = {{1e-300, 2e-300, 4e-300, 8e-300}, {30, 33, 36, 39}};
    const BdRate::Curve huge = {{1e300, 2e300, 4e300, 8e300}, {30, 33, 36, 39}};
    const BdRate::Curve low = {{1, 2, 4, 8}, {-1.7e308, -1.69e308, -1.68e308, 1.7e308}};
    const BdRate::Curve high = {{1, 2, 4, 8}, {-1.7e308, 1.68e308, 1.69e308, 1.7e308}};
    const BdRate::Curve bunched = {{1, 2, 3, 4}, {30, 30 + 1e-9, 30 + 2e-9, 40}};
    const BdRate::Curve subnormal = {{1, 2, 3, 4}, {4e-320, 5e-320, 6e-320, 7e-320}};
    struct Case {
        const BdRate::Curve* a;
        const BdRate::Curve* b;
        Interp interp;
        const char* error;  // empty: a result of `rate` % and no metric difference
        double rate;
    } cases[] = {
        {&wide, &wide, Interp::Pchip, "", 0.0},
        {&wide, &wide, Interp::Cubic, "", 0.0},
        {&subnormal, &subnormal, Interp::Pchip, "", 0.0},
        {&tiny, &huge, Interp::Pchip, "beyond the range of numbers (B's rates are 10^600 times A's)", 0.0},
        {&huge, &tiny, Interp::Cubic, "", -100.0},  // 10^-600 times the rate: all of it saved
        {&low, &high, Interp::Pchip, "the BD-metric is beyond the range of numbers", 0.0},
        {&bunched, &bunched, Interp::Cubic, "no finite value", 0.0},
        {&kA, &bunched, Interp::Cubic, "no finite value", 0.0},
    };
    for (const Case& k : cases) {
        const BdRate::Result r = BdRate::Compute(*k.a, *k.b, k.interp);
        if (*k.error == '\0') {
            ASSERT_EQ(r.status.Message(), "");
            EXPECT_EQ(r.bdRatePercent, k.rate);
            EXPECT_EQ(r.bdMetric.value_or(0.0), 0.0);
        } else {
            EXPECT_NE(r.status.Message().find(k.error), std::string::npos) << r.status.Message();
        }
    }
    // PCHIP takes the bunched points: its pieces are local.
    const BdRate::Result local = BdRate::Compute(kA, bunched, Interp::Pchip);
    EXPECT_EQ(local.status.Message(), "");
    EXPECT_TRUE(std::isfinite(local.bdRatePercent));
}

}  // namespace
