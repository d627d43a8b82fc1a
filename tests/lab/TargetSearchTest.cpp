// The search for each codec's quality nearest a target: on a codec whose file size is
// a known function of the quality, the quality it keeps against every quality tried,
// and what it keeps where the size does not grow with the quality.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/Bitmap.h"
#include "lab/TargetSearch.h"
#include "tests/lab/LabPicture.h"

namespace {

// A codec whose file at quality q is Bytes(q) bytes long and decodes to a grey
// picture; it counts its calls.
class SizedCodec final : public ReferenceCodec {
public:
    explicit SizedCodec(std::function<std::size_t(std::int32_t)> bytes) : m_bytes(std::move(bytes)) {}
    std::string Name() const override { return "sized"; }
    std::string Library() const override { return "test"; }
    std::string Settings() const override { return "bytes by quality"; }
    std::string Knob(std::int32_t q) const override { return std::to_string(q); }
    std::string Extension() const override { return ".sized"; }
    Status Encode(const PixelBuffer&, std::int32_t quality, int, std::vector<std::uint8_t>* file) const override {
        ++calls;
        file->assign(m_bytes(quality), static_cast<std::uint8_t>(quality));
        return {};
    }
    Status Decode(const std::uint8_t*, std::size_t, int, const PixelBuffer& out) const override {
        for (std::int32_t y = 0; y < out.height; ++y)
            for (std::int32_t x = 0; x < out.width * 3; ++x) out.Pixel(0, y)[x] = 128;
        return {};
    }
    mutable int calls = 0;

private:
    std::function<std::size_t(std::int32_t)> m_bytes;
};

// 16 x 16 pixels: bpp = bytes / 32.
constexpr double kPixels = 256.0;

double Bpp(std::size_t bytes) { return 8.0 * static_cast<double>(bytes) / kPixels; }

TEST(TargetSearch, KeepsTheNearestQualityOfAGrowingRate) {
    Bitmap picture(16, 16);
    LabPicture::FillScene(picture);
    // Growing faster at the top, as real files do; ties between neighbours too.
    const auto bytes = [](std::int32_t q) { return static_cast<std::size_t>(10 + q * q / 7); };
    SizedCodec codec(bytes);
    Sweep::Options options;
    options.dct = false;
    options.wavelet = false;
    options.references = {&codec};
    std::vector<TargetSearch::Target> targets;
    for (const double bpp : {0.1, 2.0, 10.0, 37.3, 50.0, 355.0, 400.0})
        targets.push_back({TargetSearch::Measure::Bpp, bpp});
    const std::vector<TargetSearch::Found> found = TargetSearch::Run(picture.Pixels(), options, targets);
    ASSERT_EQ(found.size(), targets.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const TargetSearch::Found& f = found[i];
        SCOPED_TRACE(targets[i].value);
        EXPECT_EQ(f.target, targets[i]);
        EXPECT_EQ(f.point.reference, "sized");
        // The nearest of all qualities, the lower on a tie.
        std::int32_t best = 1;
        for (std::int32_t q = 2; q <= 100; ++q)
            if (std::fabs(Bpp(bytes(q)) - targets[i].value) < std::fabs(Bpp(bytes(best)) - targets[i].value)) best = q;
        EXPECT_EQ(f.point.step.quality, best);
        ASSERT_TRUE(f.reached);
        EXPECT_DOUBLE_EQ(*f.reached, Bpp(bytes(best)));
        EXPECT_EQ(f.point.rate.coded.bytes, bytes(best));
        EXPECT_LE(f.points, 10);
    }
    // Each quality is coded once for all targets.
    EXPECT_LE(codec.calls, 7 * 9);
}

// Where the rate does not grow with the quality the search still ends at a crossing:
// the kept quality and its neighbour lie on both sides of the target.
TEST(TargetSearch, EndsAtACrossingWhereTheRateDips) {
    Bitmap picture(16, 16);
    LabPicture::FillScene(picture);
    // Rising, then a dip over 40..60, then rising again.
    const auto bytes = [](std::int32_t q) {
        return static_cast<std::size_t>(q < 40 ? 100 + q * 4 : q <= 60 ? 300 - (q - 40) * 5 : 200 + (q - 60) * 6);
    };
    SizedCodec codec(bytes);
    Sweep::Options options;
    options.dct = false;
    options.wavelet = false;
    options.references = {&codec};
    const double target = Bpp(240);
    const std::vector<TargetSearch::Found> found =
        TargetSearch::Run(picture.Pixels(), options, {{TargetSearch::Measure::Bpp, target}});
    ASSERT_EQ(found.size(), 1u);
    const std::int32_t q = found[0].point.step.quality;
    const bool below = Bpp(bytes(q)) < target;
    const std::int32_t other = below ? q + 1 : q - 1;
    ASSERT_GE(other, 1);
    ASSERT_LE(other, 100);
    EXPECT_NE(Bpp(bytes(other)) < target, below) << q;
}

// The lab's own codecs: each target's point is the sweep's point at that quality, and
// the block codec's rate is searched below 100, where it has files.
TEST(TargetSearch, FindsTheSweepsOwnPoints) {
    Bitmap picture(48, 40);
    LabPicture::FillScene(picture);
    Sweep::Options options;
    const std::vector<TargetSearch::Found> found = TargetSearch::Run(
        picture.Pixels(), options, {{TargetSearch::Measure::Bpp, 1e6}, {TargetSearch::Measure::Psnr, 30.0}});
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].point.Text(), "dct:99");
    EXPECT_EQ(found[2].point.Text(), "wavelet:100");
    for (const TargetSearch::Found& f : found) {
        SCOPED_TRACE(f.point.Text());
        Sweep::Options one = options;
        one.dct = f.point.step.codec == LabStep::Codec::Cosine;
        one.wavelet = !one.dct;
        one.qualities = {f.point.step.quality};
        std::vector<SweepPoint> points;
        ASSERT_TRUE(Sweep::Run(picture.Pixels(), one, &points));
        EXPECT_EQ(points[0].rate.coded.bytes, f.point.rate.coded.bytes);
        EXPECT_EQ(points[0].metrics.psnr, f.point.metrics.psnr);
    }
}

// Told to stop, the search codes no further point: what it keeps is the codecs it
// finished, each with every target, and nothing of the one under way.
TEST(TargetSearch, StopsBeforeTheNextPoint) {
    Bitmap picture(16, 16);
    LabPicture::FillScene(picture);
    const auto bytes = [](std::int32_t q) { return static_cast<std::size_t>(q); };
    const std::vector<TargetSearch::Target> targets = {{TargetSearch::Measure::Bpp, 0.6},
                                                       {TargetSearch::Measure::Bpp, 2.0}};
    Sweep::Options options;
    options.dct = false;
    options.wavelet = false;
    SizedCodec alone(bytes);
    options.references = {&alone};
    const std::vector<TargetSearch::Found> whole = TargetSearch::Run(picture.Pixels(), options, targets);
    ASSERT_EQ(whole.size(), 2u);

    SizedCodec first(bytes), second(bytes);
    options.references = {&first, &second};
    int asked = 0;
    const int allowed = alone.calls + 1;  // all of the first codec's points and one more
    std::vector<TargetSearch::Found> found;
    EXPECT_FALSE(TargetSearch::Run(picture.Pixels(), options, targets, &found, [&] { return asked++ < allowed; }));
    EXPECT_EQ(first.calls, alone.calls);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(asked, allowed + 1);
    ASSERT_EQ(found.size(), 2u);
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].point.step.quality, whole[i].point.step.quality);

    // Never told to stop, it gives what the plain run gives.
    found.clear();
    EXPECT_TRUE(TargetSearch::Run(picture.Pixels(), options, targets, &found, [] { return true; }));
    EXPECT_EQ(found.size(), 4u);
}

// Lists of values as --target-bpp takes them; a list with anything else adds nothing.
TEST(TargetSearch, ReadsValueLists) {
    struct Case {
        const char* list;
        std::vector<double> values;  // empty: refused
    };
    const Case cases[] = {{"0.5", {0.5}},  {"0.25,1,2", {0.25, 1.0, 2.0}},
                          {"1e-1", {0.1}}, {"", {}},
                          {"0.5,", {}},    {",1", {}},
                          {"0", {}},       {"-1", {}},
                          {"1,x", {}},     {"nan", {}},
                          {" 1", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        std::vector<TargetSearch::Target> targets = {{TargetSearch::Measure::Psnr, 40.0}};
        EXPECT_EQ(TargetSearch::ParseValues(TargetSearch::Measure::SsimY, c.list, &targets), !c.values.empty());
        std::vector<TargetSearch::Target> expected = {{TargetSearch::Measure::Psnr, 40.0}};
        for (double v : c.values) expected.push_back({TargetSearch::Measure::SsimY, v});
        EXPECT_EQ(targets, expected);
    }
}

TEST(TargetSearch, NamesItsMeasures) {
    for (const auto m :
         {TargetSearch::Measure::Bpp, TargetSearch::Measure::Psnr, TargetSearch::Measure::PsnrY,
          TargetSearch::Measure::SsimY, TargetSearch::Measure::MsssimY, TargetSearch::Measure::Ssimulacra2})
        EXPECT_EQ(TargetSearch::Parse(TargetSearch::Name(m)), m);
    EXPECT_EQ(TargetSearch::Parse("PSNR"), std::nullopt);
    EXPECT_EQ(TargetSearch::Parse(""), std::nullopt);
}

}  // namespace
