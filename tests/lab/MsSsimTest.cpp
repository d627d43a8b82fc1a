// Known answers for MS-SSIM from an independent implementation of the definition
// (bench/lab/msssim_reference.py, numpy) on the pairs below written as BMP files, and
// the edge cases: identical pictures, pictures too small for five scales, test
// pictures measured together or one at a time, a measurer kept from call to call.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/Bitmap.h"
#include "core/CodecExecution.h"
#include "lab/MsSsim.h"
#include "tests/lab/LabPicture.h"

namespace {

using CodecExecution::SimdPath;

// The test picture against the reference: the formula pair (LabPicture::FillPair with
// `arg` as the seed), or the scene (FillScene) and what a codec at quality `arg`, the
// 3 x 3 box blur or the negative makes of it.
enum class Kind { Pattern, Cosine, Wavelet, Blur, Negative };

struct Known {
    int width, height;
    Kind kind;
    int arg;
    double msssim;
};

// The sizes are odd at several scales (177 x 165: at all five; 170 x 203 halves to
// 85 x 102, 43 x 51, 22 x 26, 11 x 13), and 161 x 161 leaves the one window position
// at the fifth scale. Turned upside down or left to right, these pairs' values move
// by 5e-5 to 5e-3, so the known answers pin down which rows and columns are paired
// and repeated. The negative's cs means are negative at every scale: 0.
const Known kKnown[] = {
    {161, 161, Kind::Pattern, 7, 0.97894024426969173},
    {170, 203, Kind::Cosine, 25, 0.97039046046920008},
    {203, 170, Kind::Blur, 0, 0.9726488380261602},
    {256, 192, Kind::Wavelet, 20, 0.99596414014263879},
    {177, 165, Kind::Pattern, 3, 0.97995712897214038},
    {333, 181, Kind::Cosine, 60, 0.98413855103043357},
    {170, 203, Kind::Negative, 0, 0.0},
};

void Make(const Known& k, Bitmap& a, Bitmap& b) {
    if (k.kind == Kind::Pattern) {
        LabPicture::FillPair(a, b, k.arg);
        return;
    }
    LabPicture::FillScene(a);
    const CodecExecution::Settings execution{SimdPath::Plain, 1};
    switch (k.kind) {
    case Kind::Cosine: {
        b.CopyFrom(a.Pixels());
        CBlockCodec codec(b.Pixels());
        CodecRun::RunCosinePixels(codec, k.arg, execution, RowSink{});
        break;
    }
    case Kind::Wavelet: {
        b.CopyFrom(a.Pixels());
        CWaveletCodec codec(b.Pixels(), execution.simd, execution.threads);
        CodecRun::RunWavelet(codec, k.arg, execution);
        break;
    }
    case Kind::Blur: LabPicture::FillBlur(a, b); break;
    case Kind::Negative:
        for (int y = 0; y < k.height; ++y)
            for (int i = 0; i < 3 * k.width; ++i)
                b.Pixels().Pixel(0, y)[i] = static_cast<std::uint8_t>(255 - a.Pixels().Pixel(0, y)[i]);
        break;
    case Kind::Pattern: break;
    }
}

std::string Name(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// To 1e-12: the reference's sums run in other orders (and it takes the variances from
// five moments), which moves the value only in the last places (about 4e-15 here).
TEST(MsSsimTest, AgreesWithTheIndependentReference) {
    for (const Known& k : kKnown) {
        SCOPED_TRACE(Name(k.width, k.height) + " case " + std::to_string(static_cast<int>(k.kind)));
        Bitmap a(k.width, k.height);
        Bitmap b(k.width, k.height);
        Make(k, a, b);
        const std::optional<double> got = MsSsim::Y(a.Pixels(), b.Pixels());
        ASSERT_TRUE(got.has_value());
        EXPECT_NEAR(*got, k.msssim, 1e-12);
        EXPECT_GE(*got, 0.0);
        EXPECT_LE(*got, 1.0);
    }
}

// Exactly 1 for the picture against itself and against a copy of it.
TEST(MsSsimTest, IdenticalPicturesGiveExactlyOne) {
    for (auto [w, h] : {std::pair{161, 161}, std::pair{170, 203}, std::pair{340, 177}}) {
        SCOPED_TRACE(Name(w, h));
        Bitmap a(w, h);
        Bitmap b(w, h);
        LabPicture::FillPair(a, b, w);
        const Bitmap copy(a.Pixels());
        const auto values = MsSsim::YEach(a.Pixels(), {&a.Pixels(), &copy.Pixels(), &b.Pixels()});
        ASSERT_EQ(values.size(), 3u);
        EXPECT_EQ(values[0], 1.0);
        EXPECT_EQ(values[1], 1.0);
        ASSERT_TRUE(values[2].has_value());
        EXPECT_LT(*values[2], 1.0);
    }
}

// Four halvings must leave the 11-pixel window: 161 is the smallest side.
TEST(MsSsimTest, PicturesUnder161PixelsHaveNone) {
    for (auto [w, h] : {std::pair{160, 300}, std::pair{300, 160}, std::pair{160, 160}, std::pair{11, 11}}) {
        SCOPED_TRACE(Name(w, h));
        Bitmap a(w, h);
        Bitmap b(w, h);
        LabPicture::FillPair(a, b, 1);
        EXPECT_FALSE(MsSsim::Defined(a.Pixels()));
        EXPECT_FALSE(MsSsim::Y(a.Pixels(), b.Pixels()).has_value());
        const auto values = MsSsim::YEach(a.Pixels(), {&b.Pixels(), &a.Pixels()});
        ASSERT_EQ(values.size(), 2u);
        EXPECT_FALSE(values[0].has_value());
        EXPECT_FALSE(values[1].has_value());
    }
    Bitmap a(161, 161);
    EXPECT_TRUE(MsSsim::Defined(a.Pixels()));
    EXPECT_TRUE(MsSsim::YEach(a.Pixels(), {}).empty());
}

// Measured together, each test picture gets the bits it gets alone.
TEST(MsSsimTest, TestPicturesTogetherGiveTheirOwnValues) {
    const Known& k = kKnown[1];
    Bitmap a(k.width, k.height);
    Bitmap b(k.width, k.height);
    Make(k, a, b);
    Bitmap c(k.width, k.height);
    LabPicture::FillBlur(a, c);
    const auto together = MsSsim::YEach(a.Pixels(), {&b.Pixels(), &c.Pixels(), &a.Pixels()}, 3);
    ASSERT_EQ(together.size(), 3u);
    EXPECT_EQ(together[0], MsSsim::Y(a.Pixels(), b.Pixels(), 1));
    EXPECT_EQ(together[1], MsSsim::Y(a.Pixels(), c.Pixels(), 2));
    EXPECT_EQ(together[2], 1.0);
}

// A kept measurer reuses its planes for pictures of another size (smaller, then
// larger again, then with more test pictures) and gives the values of a fresh one;
// so does one prepared for pictures of the same size, a larger one or none (too
// small), and the shared measurer prepared ahead.
TEST(MsSsimTest, AKeptMeasurerGivesTheValuesOfAFreshOne) {
    MsSsim measurer;
    int round = 0;
    for (const Known& k : {kKnown[5], kKnown[0], kKnown[1], kKnown[5]}) {
        SCOPED_TRACE(Name(k.width, k.height));
        Bitmap a(k.width, k.height);
        Bitmap b(k.width, k.height);
        Make(k, a, b);
        const int prepared[][2] = {{k.width, k.height}, {k.width + 9, k.height + 31}, {160, 400}, {0, 0}};
        measurer.Prepare(prepared[round][0], prepared[round][1], 1 + round % 2, 3);
        MsSsim::PrepareShared(prepared[round][0], prepared[round][1], 1, 3);
        ++round;
        const auto kept = measurer.Measure(a.Pixels(), {&b.Pixels()}, 2, CodecExecution::SimdFromEnvironment());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0], MsSsim::Y(a.Pixels(), b.Pixels(), 2));
        const auto more = measurer.Measure(a.Pixels(), {&a.Pixels(), &b.Pixels()}, 2, SimdPath::Plain);
        ASSERT_EQ(more.size(), 2u);
        EXPECT_EQ(more[0], 1.0);
        EXPECT_EQ(more[1], kept[0]);
    }
}

}  // namespace
