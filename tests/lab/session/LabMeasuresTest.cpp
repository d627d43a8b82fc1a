#include <gtest/gtest.h>

#include "lab/Metrics.h"
#include "lab/Ssimulacra2.h"
#include "lab/session/LabMeasures.h"
#include "tests/lab/session/LabPictures.h"

namespace {

// A stand-in for the window's Butteraugli adapter: numbers made from the pair, so a
// mix-up of the two pictures or of the fields shows.
MetricChoice::Adapter FakeButteraugli() {
    return [](const PixelBuffer& reference, const PixelBuffer& test, const MetricCancel&, Metrics* metrics) {
        metrics->butteraugliMax = reference.Pixel(0, 0)[0] + 0.5;
        metrics->butteraugli3Norm = test.Pixel(0, 0)[1] + 0.25;
        return Status{};
    };
}

// The further metrics the window shows are Metrics::Measure's own for the same choice,
// for pictures large enough for every metric, too small for MS-SSIM, and too small
// for any; the fields they leave alone keep what they held.
TEST(LabMeasuresTest, FurtherMetricsAreTheLabCoresForTheSameChoice) {
    MetricChoice choice;
    choice.msssim = true;
    choice.ssimulacra2 = true;
    choice.butteraugli = true;
    choice.butteraugliOf = FakeButteraugli();
    for (const auto& [w, h] : {std::pair{170, 163}, std::pair{150, 97}, std::pair{7, 9}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        auto original = LabPictures::Pattern(w, h, 3);
        auto result = LabPictures::CliResult(original->Pixels(), {{LabStep::Codec::Cosine, 25}});
        ASSERT_TRUE(result);
        const Metrics expected = Metrics::Measure(original->Pixels(), result->Pixels(), 0, choice);
        Metrics m;
        m.psnr = 12.5;
        ASSERT_TRUE(LabMeasures::MeasureFurther(original->Pixels(), result->Pixels(), choice, 3, &m).Ok());
        EXPECT_EQ(m.msssimY, expected.msssimY);
        EXPECT_EQ(m.ssimulacra2, expected.ssimulacra2);
        EXPECT_EQ(m.butteraugliMax, expected.butteraugliMax);
        EXPECT_EQ(m.butteraugli3Norm, expected.butteraugli3Norm);
        EXPECT_TRUE(m.asked.msssim && m.asked.ssimulacra2 && m.asked.butteraugli);
        EXPECT_EQ(m.psnr, 12.5);
        EXPECT_EQ(m.msssimY.has_value(), w >= 161 && h >= 161);
        EXPECT_EQ(m.ssimulacra2.has_value(), w >= 8 && h >= 8);
    }
}

// Butteraugli's failure, or no adapter at all, leaves its fields empty with the reason,
// and the core's metrics still come.
TEST(LabMeasuresTest, ButteraugliFailureKeepsTheOtherMetrics) {
    auto original = LabPictures::Pattern(40, 30, 5);
    auto result = LabPictures::Pattern(40, 30, 6);
    MetricChoice choice;
    choice.ssimulacra2 = true;
    choice.butteraugli = true;
    for (const bool hook : {true, false}) {
        choice.butteraugliOf = nullptr;
        if (hook) choice.butteraugliOf = [](const PixelBuffer&, const PixelBuffer&, const MetricCancel&, Metrics*) {
            return Status::Error("no library");
        };
        Metrics m;
        m.butteraugliMax = 3.0;
        const Status status = LabMeasures::MeasureFurther(original->Pixels(), result->Pixels(), choice, 1, &m);
        EXPECT_FALSE(status.Ok());
        if (hook) {
            EXPECT_EQ(status.Message(), "no library");
        }
        EXPECT_FALSE(m.butteraugliMax || m.butteraugli3Norm);
        EXPECT_EQ(m.ssimulacra2, Ssimulacra2::Score(original->Pixels(), result->Pixels()));
    }
}

// A cancelled measurement is no measurement: MetricCancelled, the fields as they were
// (at a pass's first question, after MS-SSIM and SSIMULACRA 2.1 have run, and in the
// Butteraugli hook); the maps' passes take the token too.
TEST(LabMeasuresTest, CancelledFurtherMetricsLeaveTheNumbersAlone) {
    auto original = LabPictures::Pattern(170, 163, 2);
    auto result = LabPictures::Pattern(170, 163, 4);
    MetricChoice choice;
    choice.msssim = true;
    choice.ssimulacra2 = true;
    choice.butteraugli = true;
    choice.butteraugliOf = [](const PixelBuffer&, const PixelBuffer&, const MetricCancel& cancel, Metrics* m) {
        cancel.Check();
        m->butteraugliMax = 2.0;
        return Status{};
    };
    int questions = 0;
    MetricCancel never([&] { return ++questions < 0; });
    Metrics whole;
    ASSERT_TRUE(LabMeasures::MeasureFurther(original->Pixels(), result->Pixels(), choice, 1, &whole, never).Ok());
    ASSERT_TRUE(whole.msssimY && whole.ssimulacra2 && whole.butteraugliMax);
    for (const int stopAt : {1, questions - 1, questions}) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        Metrics m;
        m.ssimulacra2 = 7.0;
        EXPECT_THROW((void)LabMeasures::MeasureFurther(original->Pixels(), result->Pixels(), choice, 1, &m,
                                                       MetricCancel([&] { return ++asked >= stopAt; })),
                     MetricCancelled);
        EXPECT_EQ(m.ssimulacra2, 7.0);
        EXPECT_FALSE(m.msssimY || m.butteraugliMax || m.asked.Any());
    }
    std::vector<float> values;
    EXPECT_THROW((void)LabMeasures::HeatValues(original->Pixels(), result->Pixels(),
                                               LabMeasures::HeatKind::Ssimulacra2, 1, nullptr, &values,
                                               MetricCancel([] { return true; })),
                 MetricCancelled);
}

// The maps: SSIMULACRA 2.1's needs 8 x 8 and Butteraugli's an adapter; a map that
// cannot be made leaves no values.
TEST(LabMeasuresTest, MapsThatCannotBeMadeSayWhy) {
    auto tiny = LabPictures::Pattern(7, 12, 1);
    std::vector<float> values(5, 1.0f);
    const Status small = LabMeasures::HeatValues(tiny->Pixels(), tiny->Pixels(), LabMeasures::HeatKind::Ssimulacra2,
                                                 1, nullptr, &values);
    EXPECT_FALSE(small.Ok());
    EXPECT_NE(small.Message().find("8 x 8"), std::string::npos);
    EXPECT_TRUE(values.empty());
    auto picture = LabPictures::Pattern(20, 12, 1);
    EXPECT_FALSE(LabMeasures::HeatValues(picture->Pixels(), picture->Pixels(), LabMeasures::HeatKind::Butteraugli, 1,
                                         nullptr, &values)
                     .Ok());
    ASSERT_TRUE(LabMeasures::HeatValues(picture->Pixels(), picture->Pixels(), LabMeasures::HeatKind::Ssimulacra2, 1,
                                        nullptr, &values)
                    .Ok());
    EXPECT_EQ(values, std::vector<float>(20 * 12, 0.0f));  // identical pictures: no error anywhere
}

}  // namespace
