#include <gtest/gtest.h>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/block/ColourConversion.h"
#include "lab/session/BlockInspection.h"
#include "lab/session/LabSession.h"
#include "lab/session/TileInspection.h"
#include "tests/lab/session/LabPictures.h"

namespace {

// The inspector's coefficients are the whole picture's, block for block: unquantised
// as the codec keeps them at scale 0, quantised as Compress leaves them; partial
// blocks at the right and top edges mark their missing samples.
TEST(BlockInspectionTest, MatchesTheWholePictureCodec) {
    auto picture = LabPictures::Pattern(37, 21, 9);
    const PixelBuffer& px = picture->Pixels();
    for (int quality : {1, 30, 100}) {
        CBlockCodec unquantised(px);
        unquantised.Compress({0.0f, CodecExecution::FromEnvironment()});
        CBlockCodec quantised(px);
        quantised.Compress({CodecRun::ScaleForQuality(quality), CodecExecution::FromEnvironment()});
        // In blocks, these are the first corner, an inner block, the far corner, cut on two sides
        // to 5 x 5 samples, and one cut only in width.
        for (auto [x, y] : {std::pair{0, 0}, {13, 9}, {36, 20}, {33, 2}}) {
            const BlockInspection b = BlockInspection::Inspect(px, x, y, quality);
            ASSERT_EQ(b.column, x / 8);
            ASSERT_EQ(b.row, y / 8);
            EXPECT_EQ(b.quantised, quality != 100);
            // Blocks are stored row by row: pixel (36, 20) is column 4, row 2 of 5 columns, index
            // 14.
            const std::size_t index = static_cast<std::size_t>(b.row) * quantised.BlockCols() + b.column;
            const FloatBlock* whole[2][3] = {
                {&unquantised.Blocks(0)[index], &unquantised.Blocks(1)[index], &unquantised.Blocks(2)[index]},
                {&quantised.Blocks(0)[index], &quantised.Blocks(1)[index], &quantised.Blocks(2)[index]}};
            for (int p = 0; p < 3; ++p) {
                int zeros = 0;
                for (int k = 0; k < 64; ++k) {
                    ASSERT_EQ(b.planes[p].coefficients[k], whole[0][p]->m_data[k])
                        << quality << " plane " << p << " k " << k;
                    ASSERT_EQ(b.planes[p].quantised[k], whole[1][p]->m_data[k])
                        << quality << " plane " << p << " k " << k;
                    zeros += whole[1][p]->m_data[k] == 0.0f;
                    // k runs along rows of eight. In block column 4, k = 4 is x = 36 and present,
                    // k = 5 is x = 37 and missing.
                    EXPECT_EQ(b.planes[p].present[k], b.column * 8 + k % 8 < 37 && b.row * 8 + k / 8 < 21);
                }
                EXPECT_EQ(b.planes[p].zeros, zeros);
            }
            EXPECT_EQ(b.planes[0].steps[0],
                      16.0 * CodecRun::ScaleForQuality(quality));  // the luminance table's DC step
            EXPECT_EQ(b.planes[1].steps[0], 17.0 * CodecRun::ScaleForQuality(quality));
        }
    }
}

// The block given back is what a step over the whole picture writes there, at
// every kind of quality and for blocks cut by the picture's edges.
TEST(BlockInspectionTest, ReconstructionIsTheWholePictureStep) {
    auto picture = LabPictures::Pattern(37, 21, 4);
    const PixelBuffer& px = picture->Pixels();
    for (int quality : {1, 55, 100}) {
        auto stepped = LabPictures::Copy(px);
        CBlockCodec codec(stepped->Pixels());
        CodecRun::RunCosine(codec, quality, CodecExecution::FromEnvironment());
        for (auto [x, y] : {std::pair{0, 0}, {13, 9}, {36, 20}}) {
            const BlockInspection b = BlockInspection::Inspect(px, x, y, quality);
            EXPECT_EQ(b.width, std::min(8, 37 - b.x));
            EXPECT_EQ(b.height, std::min(8, 21 - b.y));
            for (int k = 0; k < 64; ++k) {
                if (k / 8 >= b.height || k % 8 >= b.width) continue;
                const std::uint8_t* want = stepped->Pixels().Pixel(b.x + k % 8, b.y + k / 8);
                for (int c = 0; c < 3; ++c) ASSERT_EQ(b.pixels[k][c], want[c]) << quality << " k " << k;
                const PlaneValues v = ForwardConvert(want[0], want[1], want[2]);
                EXPECT_EQ(b.planes[0].reconstruction[k], static_cast<float>(static_cast<double>(v.y) + 128.0));
                EXPECT_EQ(b.planes[0].error[k], b.planes[0].reconstruction[k] - b.planes[0].samples[k]);
            }
        }
    }
}

// The tile's numbers are the codec's: the thresholded results those of the codec's
// own coefficient rows (planes as loaded), the planes and pixels given back those a
// step over the whole picture leaves, also after an earlier wavelet step has left
// planes beyond 0..255. Each reset's reason holds (offset below the threshold, outside
// the low band), and the low band is the one the codec protects. 53 x 37 has partial
// tiles, and sides whose last tile is narrower than 8, where row and column 8 of the
// first tile lie in the low band too.
TEST(TileInspectionTest, MatchesTheCodec) {
    auto picture = LabPictures::Pattern(53, 37, 6);
    const PixelBuffer& px = picture->Pixels();
    const int width = px.width;
    const int height = px.height;
    for (int quality : {1, 35, 100}) {
        std::vector<std::int16_t> rows[3];
        for (auto& r : rows) r.resize(static_cast<std::size_t>(width) * height);
        std::int16_t* const out[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
        WaveletTiles::Coefficients(px, CodecRun::ThresholdForQuality(quality), 0, height, out, width);
        for (bool earlierStep : {false, true}) {
            LabSession session(LabPictures::Copy(px));
            if (earlierStep) session.Apply({LabStep::Codec::Wavelet, 2});
            const std::int32_t* const* planes = earlierStep ? session.WaveletPlanes() : nullptr;
            LabSession after(LabPictures::Copy(px));
            if (earlierStep) after.Apply({LabStep::Codec::Wavelet, 2});
            after.Apply({LabStep::Codec::Wavelet, quality});
            int resets = 0;
            for (auto [x, y] : {std::pair{0, 0}, {20, 5}, {52, 36}, {40, 17}, {3, 33}}) {
                int lowBand = 0;
                const TileInspection t = TileInspection::Inspect(session.Original(), planes, x, y, quality);
                ASSERT_EQ(t.x, x / 16 * 16);
                ASSERT_EQ(t.y, y / 16 * 16);
                ASSERT_EQ(t.Columns(), std::min(16, width - t.x));
                ASSERT_EQ(t.Rows(), std::min(16, height - t.y));
                for (int r = 0; r < t.Rows(); ++r)
                    for (int c = 0; c < t.Columns(); ++c) {
                        const int at = r * 16 + c;
                        const std::size_t sample = static_cast<std::size_t>(t.y + r) * width + t.x + c;
                        const std::uint8_t* shown = after.Current().Pixel(t.x + c, t.y + r);
                        for (int k = 0; k < 3; ++k) {
                            if (!earlierStep) {
                                ASSERT_EQ(t.workings.thresholded[k][at], rows[k][sample]) << quality << " " << at;
                            }
                            ASSERT_EQ(t.workings.reconstructed[k][at], after.WaveletPlanes()[k][sample])
                                << quality << " " << earlierStep << " " << at;
                            ASSERT_EQ(t.pixels[at][k], shown[k]);
                            EXPECT_EQ(t.error[k][at], t.workings.reconstructed[k][at] - t.samples[k][at]);
                        }
                        const bool below = (t.offset[at] < 0 ? -t.offset[at] : t.offset[at]) < t.threshold;
                        EXPECT_EQ(t.workings.reset[at], below && !t.lowBand[at]) << at;
                        EXPECT_EQ(t.lowBand[at], t.orientation[at] == TileInspection::Orientation::Low) << at;
                        lowBand += t.lowBand[at];
                        resets += t.workings.reset[at];
                    }
                // Rows and columns 0 and 8 of the first tile: the edge case is reached.
                if (t.x == 0 && t.y == 0) {
                    EXPECT_EQ(lowBand, 4);
                }
            }
            if (quality == 100) {
                EXPECT_EQ(resets, 0);
            } else if (quality == 1) {
                EXPECT_GT(resets, 0);
            }
        }
    }
}

}  // namespace
