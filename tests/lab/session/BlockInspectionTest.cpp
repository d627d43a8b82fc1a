/*
 * Checks the inspector of a single block against two codec runs over the whole picture, one at
 * scale 0 and one at the quality's own scale. For a few pixel positions it finds the same block in
 * both and compares all 64 coefficients of each plane exactly, along with the zero count, the
 * missing samples and the DC steps.
 */
#include <gtest/gtest.h>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "lab/session/BlockInspection.h"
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

}  // namespace
