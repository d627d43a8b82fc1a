/*
 * Checks that the wavelet codec's tile-wise route, which handles a picture in bands of rows and
 * keeps its coefficients as int16 in place, agrees with the codec that works on whole int32
 * planes. Patterned pictures go through both routes at several sizes and qualities, and the tests
 * compare final pixels, thresholded coefficients and the inner steps of single tiles. The
 * whole-plane codec is the yardstick throughout, run on the plain path with one thread. A further
 * test feeds the reconstruction extreme values that need not come from a picture, to check where
 * it writes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "codec/wavelet/WaveletTiles.h"
#include "tests/codec/TestPicture.h"

namespace {

struct Size {
    std::int32_t width, height;
};

// The table of sizes: tiny and one-line pictures, whole and partial tiles, every
// remainder mod 16 along each axis, and one of some two hundred thousand pixels.
std::vector<Size> Sizes() {
    std::vector<Size> sizes = {{1, 1}, {7, 9}, {16, 16}, {17, 33}, {100, 16}, {1, 200}, {200, 1}, {2, 2}, {517, 389}};
    // Width and height run in opposite directions, so 16 sizes cover each remainder on both axes:
    // r = 5 gives 37x42, with remainders 5 and 10.
    for (int r = 0; r < 16; ++r) sizes.push_back({32 + r, 47 - r});
    return sizes;
}

constexpr std::int32_t kQualities[] = {1, 30, 50, 90, 100};

// The in-place values of a whole picture, three planes of width x height, made band by
// band with bands of `bandRows` rows (a multiple of 16).
struct Planes {
    // Bands must start on a tile boundary, hence the multiple of 16. The last band is cut at the
    // picture's height: 389 rows in bands of 48 give eight full bands and one of 5 rows.
    Planes(const PixelBuffer& loaded, float threshold, std::int32_t bandRows)
        : width(loaded.width), height(loaded.height) {
        for (auto& plane : values) plane.assign(static_cast<std::size_t>(width) * height, 0);
        for (std::int32_t y = 0; y < height; y += bandRows) {
            // The pointers address the band's own first row, not the start of the plane, while y
            // still tells the callee where the band lies in the picture.
            std::int16_t* const rows[3] = {Row(0, y), Row(1, y), Row(2, y)};
            WaveletTiles::Coefficients(loaded, threshold, y, std::min(height, y + bandRows), rows, width);
        }
    }
    std::int16_t* Row(int k, std::int32_t y) { return values[k].data() + static_cast<std::size_t>(y) * width; }
    std::int16_t At(int k, std::int32_t y, std::int32_t x) const {
        return values[k][static_cast<std::size_t>(y) * width + x];
    }

    std::int32_t width, height;
    std::vector<std::int16_t> values[3];
};

TEST(WaveletCoefficients, ReconstructionGivesTheCodecsPixels) {
    for (const Size size : Sizes()) {
        TestPicture picture(size.width, size.height);
        picture.FillPattern(static_cast<std::uint32_t>(size.width * 31 + size.height));
        for (const std::int32_t quality : kQualities) {
            const float threshold = CodecRun::ThresholdForQuality(quality);
            TestPicture expected(size.width, size.height);
            // The result goes into a separate picture, so the source stays as loaded for the
            // band-wise run below and for the next quality.
            CWaveletCodec::RoundTrip(picture.Buffer(), expected.Buffer(), threshold, CodecExecution::SimdPath::Plain,
                                     1);
            // One tile row and three tile rows at a time: the pixels must not depend on where the
            // picture is cut into bands.
            for (const std::int32_t bandRows : {16, 48}) {
                Planes planes(picture.Buffer(), threshold, bandRows);
                TestPicture actual(size.width, size.height);
                // The expected picture starts with the guard byte in its pixels too. A different
                // fill here keeps a pixel that neither side wrote from comparing equal.
                actual.Fill(1, 2, 3);
                for (std::int32_t y = 0; y < size.height; y += bandRows) {
                    const std::int16_t* const rows[3] = {planes.Row(0, y), planes.Row(1, y), planes.Row(2, y)};
                    WaveletTiles::FromCoefficients(rows, size.width, y, std::min(size.height, y + bandRows),
                                                   actual.Buffer());
                }
                // The bytes include the row padding and the guards around the picture, so a write
                // outside the pixels fails here as well.
                ASSERT_EQ(actual.Bytes(), expected.Bytes())
                    << size.width << "x" << size.height << " quality " << quality << " bands of " << bandRows;
            }
        }
    }
}

// The codec's own Decompose(4) and Threshold, read through the layout: each value of
// the tiles at (y, x) stands in the codec's planes at (LayoutIndex(y), LayoutIndex(x))
// of the level that last moved it. Values stay in [-382, 638], extremes included.
TEST(WaveletCoefficients, EqualTheCodecsThresholdedDecomposition) {
    for (const Size size : Sizes()) {
        // Fill 0 keeps the pattern. Fill 1 puts the three channels in step, giving black and white
        // pixels; fill 2 shifts the middle channel by one, giving 255, 0, 255 next to 0, 255, 0,
        // which drives the colour differences to their extremes.
        for (int fill = 0; fill < 3; ++fill) {
            TestPicture picture(size.width, size.height);
            picture.FillPattern(static_cast<std::uint32_t>(size.height * 7 + size.width));
            if (fill > 0) {  // checkerboards of 0 and 255, the extremes of the details
                for (std::int32_t y = 0; y < size.height; ++y)
                    for (std::int32_t x = 0; x < size.width; ++x)
                        for (int k = 0; k < 3; ++k)
                            picture.Pixel(x, y)[k] = ((x + y + (fill == 2 ? k : 0)) % 2 == 0) ? 255 : 0;
            }
            for (const std::int32_t quality : kQualities) {
                const float threshold = CodecRun::ThresholdForQuality(quality);
                // Decompose and Threshold change the planes in place, so each quality needs a
                // codec freshly loaded from the pixels.
                CWaveletCodec codec(picture.Buffer(), CodecExecution::SimdPath::Plain, 1);
                std::vector<std::int32_t> temp(CWaveletCodec::TempSize(size.width, size.height));
                codec.Decompose(WaveletTiles::kLevels, temp.data());
                codec.Threshold(WaveletTiles::kLevels, threshold);
                const Planes planes(picture.Buffer(), threshold, 32);
                for (std::int32_t y = 0; y < size.height; ++y) {
                    const int ly = WaveletTiles::AxisLevel(y, size.height, WaveletTiles::kLevels);
                    for (std::int32_t x = 0; x < size.width; ++x) {
                        const int lx = WaveletTiles::AxisLevel(x, size.width, WaveletTiles::kLevels);
                        // A value stops moving at the smaller of its two axis levels, so both
                        // coordinates are looked up at that one level rather than each at its own.
                        const int f = std::min(ly, lx);
                        const std::size_t at =
                            static_cast<std::size_t>(WaveletTiles::LayoutIndex(y, size.height, f)) * size.width +
                            WaveletTiles::LayoutIndex(x, size.width, f);
                        for (int k = 0; k < 3; ++k) {
                            const std::int32_t value = planes.At(k, y, x);
                            ASSERT_EQ(value, codec.Planes()[k][at])
                                << size.width << "x" << size.height << " quality " << quality << " at " << x << ","
                                << y << " plane " << k;
                            // The bounds lie 510 either side of 128, the value a reset position
                            // takes, and fit an int16 with room to spare.
                            ASSERT_GE(value, -382);
                            ASSERT_LE(value, 638);
                        }
                    }
                }
                // FromLayout makes the same values from the codec's planes, and says
                // when a value lies beyond what a picture as loaded can give.
                const std::size_t n = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
                // One buffer holds the three planes end to end, n values each, with rows of
                // exactly the picture's width.
                std::vector<std::int16_t> rearranged(3 * n);
                std::int16_t* const out[3] = {rearranged.data(), rearranged.data() + n, rearranged.data() + 2 * n};
                const std::int32_t* const layout[3] = {codec.Planes()[0], codec.Planes()[1], codec.Planes()[2]};
                ASSERT_TRUE(WaveletTiles::FromLayout(layout, size.width, size.height, 0, size.height, out, size.width));
                for (std::int32_t y = 0; y < size.height; ++y)
                    for (std::int32_t x = 0; x < size.width; ++x)
                        for (int k = 0; k < 3; ++k)
                            ASSERT_EQ(out[k][static_cast<std::size_t>(y) * size.width + x], planes.At(k, y, x))
                                << size.width << "x" << size.height << " at " << x << "," << y;
                // 639 is one past the upper bound, and it sits in the last sample of the middle
                // plane, so the range check has to reach the very end to notice it. The layout
                // pointers see the change directly, and the codec is discarded after this
                // iteration.
                codec.Planes()[1][n - 1] = 639;
                EXPECT_FALSE(WaveletTiles::FromLayout(layout, size.width, size.height, 0, size.height, out, size.width));
            }
        }
    }
}

// Any int16 values reconstruct without overflow and write only the band's rows.
TEST(WaveletCoefficients, AnyValuesWriteOnlyTheBandsRows) {
    // Neither side is a multiple of 16: the band ends in a tile 5 columns wide, and there are
    // picture rows both above and below it.
    const std::int32_t width = 37;
    const std::int32_t height = 50;
    TestPicture picture(width, height);
    picture.Fill(9, 9, 9);
    const std::int16_t extremes[] = {-32768, 32767, -382, 638};
    for (const std::int16_t value : extremes) {
        std::vector<std::int16_t> band(static_cast<std::size_t>(width) * 16, value);
        // The sum is done in int and stays within int16: -32768 becomes 32767 and 638 becomes
        // -639. As 37 leaves remainder 1 when divided by 3, the changed values shift by one column
        // per row and form diagonals, giving large differences along both axes.
        for (std::size_t i = 0; i < band.size(); i += 3) band[i] = static_cast<std::int16_t>(-value - 1);
        const std::int16_t* const rows[3] = {band.data(), band.data(), band.data()};
        // The band's array starts at picture row 16, and the three planes share it because the
        // reconstruction takes them as const.
        WaveletTiles::FromCoefficients(rows, width, 16, 32, picture.Buffer());
        EXPECT_TRUE(picture.GuardsIntact());
        for (std::int32_t y = 0; y < height; ++y) {
            if (y < 16 || y >= 32) {
                // The picture is not refilled between values, so these rows must keep their 9
                // through all four runs.
                EXPECT_EQ(picture.Pixel(width - 1, y)[2], 9) << y;
            }
        }
    }
}

// One tile step by step is the pass's own: for every tile of every size, the values
// after the reset are those of the coefficient rows, each reset position 128 in all
// planes and every other one as decomposed, none reset at quality 100, and the merges
// give back the planes of Compress as written; also from planes that a first pass left
// beyond 0..255.
TEST(WaveletCoefficients, InspectedTilesAreThePassesOwn) {
    for (const Size size : Sizes()) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        TestPicture picture(size.width, size.height);
        picture.FillPattern(static_cast<std::uint32_t>(size.width * 7 + size.height));
        for (const std::int32_t quality : {1, 50, 100}) {
            const float threshold = CodecRun::ThresholdForQuality(quality);
            // These come from the pixels as loaded, so they can be compared only when no earlier
            // pass has changed the planes.
            const Planes coefficients(picture.Buffer(), threshold, 16);
            for (const bool earlierPass : {false, true}) {
                CWaveletCodec codec(picture.Buffer(), CodecExecution::SimdPath::Plain, 1);
                if (earlierPass) codec.CompressAsWritten(4, CodecRun::ThresholdForQuality(5));
                // The pass below overwrites the planes, so its input is copied first; the tiles
                // are then inspected from that same input.
                std::vector<std::int32_t> before[3];
                for (int k = 0; k < 3; ++k)
                    before[k].assign(codec.Planes()[k], codec.Planes()[k] + size.width * size.height);
                codec.CompressAsWritten(4, threshold);
                auto tile = std::make_unique<WaveletTiles::TileWorkings>();
                for (std::int32_t y0 = 0; y0 < size.height; y0 += 16)
                    for (std::int32_t x0 = 0; x0 < size.width; x0 += 16) {
                        // Rows are 16 samples apart even in a partial tile, and the samples past
                        // the picture stay zero. In a 37x42 picture the last tile, at 32,32, has 5
                        // columns and 10 rows in use.
                        std::int32_t samples[3][WaveletTiles::kTileSamples] = {};
                        const int rh = std::min(16, size.height - y0);
                        const int rw = std::min(16, size.width - x0);
                        for (int k = 0; k < 3; ++k)
                            for (int y = 0; y < rh; ++y)
                                for (int x = 0; x < rw; ++x)
                                    samples[k][16 * y + x] =
                                        before[k][static_cast<std::size_t>(y0 + y) * size.width + x0 + x];
                        const std::int32_t* const in[3] = {samples[0], samples[1], samples[2]};
                        WaveletTiles::Inspect(in, size.width, size.height, y0, x0, threshold, tile.get());
                        ASSERT_EQ(tile->rows, rh);
                        ASSERT_EQ(tile->columns, rw);
                        for (int y = 0; y < rh; ++y)
                            for (int x = 0; x < rw; ++x) {
                                const int at = 16 * y + x;
                                bool neutral = true;
                                for (int k = 0; k < 3; ++k) {
                                    const std::int32_t after = tile->thresholded[k][at];
                                    if (!earlierPass) {
                                        ASSERT_EQ(after, coefficients.At(k, y0 + y, x0 + x));
                                    }
                                    // One reset flag serves the three planes at a position, so a
                                    // reset replaces the whole triple and never a single plane's
                                    // value.
                                    ASSERT_EQ(after, tile->reset[at] ? 128 : tile->decomposed[k][at]);
                                    neutral = neutral && after == 128;
                                    // Compared as plane integers, before any conversion to pixel
                                    // bytes, so a difference that clamping would hide still shows.
                                    ASSERT_EQ(tile->reconstructed[k][at],
                                              codec.Planes()[k][static_cast<std::size_t>(y0 + y) * size.width + x0 + x])
                                        << quality << " " << earlierPass << " tile " << x0 << "," << y0;
                                }
                                // The implication runs one way: a position may decompose to 128 in
                                // the three planes without having been reset.
                                ASSERT_TRUE(!tile->reset[at] || neutral);
                                ASSERT_FALSE(quality == 100 && tile->reset[at]);
                            }
                    }
            }
        }
    }
}

}  // namespace
