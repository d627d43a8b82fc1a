/*
 * Pins down how a quality number becomes a quantisation scale and a wavelet threshold, and how
 * qualities outside 1..100 are brought back into that range.
 */
#include <gtest/gtest.h>

#include "codec/CodecRun.h"

namespace {

TEST(CodecRun, QualityBecomesScaleAndThreshold) {
    struct Case {
        int quality;
        float scale, threshold;
    };
    const Case cases[] = {
        {1, 1.98f, 19.8f}, {10, 1.8f, 18.0f}, {50, 1.0f, 10.0f}, {90, 0.2f, 2.0f}, {100, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Compared exactly with the product formed in double and rounded once to float; the two
        // checks below allow for last-place differences.
        EXPECT_EQ(CodecRun::ScaleForQuality(c.quality), static_cast<float>((100 - c.quality) * 0.02)) << c.quality;
        EXPECT_FLOAT_EQ(CodecRun::ScaleForQuality(c.quality), c.scale);
        EXPECT_FLOAT_EQ(CodecRun::ThresholdForQuality(c.quality), c.threshold);
    }
    EXPECT_EQ(CodecRun::ScaleForQuality(50), 1.0f);
    EXPECT_EQ(CodecRun::ThresholdForQuality(50), 10.0f);
}

TEST(CodecRun, QualityIsClampedToOneHundred) {
    EXPECT_EQ(CodecRun::ClampQuality(0), 1);
    EXPECT_EQ(CodecRun::ClampQuality(-40), 1);
    EXPECT_EQ(CodecRun::ClampQuality(1), 1);
    EXPECT_EQ(CodecRun::ClampQuality(73), 73);
    EXPECT_EQ(CodecRun::ClampQuality(100), 100);
    // The low 32 bits of 2^40 are all 0, so narrowing to int before the clamp would give 1 here.
    EXPECT_EQ(CodecRun::ClampQuality(1LL << 40), 100);
}

}  // namespace
