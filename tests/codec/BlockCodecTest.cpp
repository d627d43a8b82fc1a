/*
 * Checks the 8 x 8 block codec from its lookup tables and colour conversions up to whole pictures.
 * The expected numbers are pinned results of the float arithmetic, so a changed constant or
 * rounding step can fail here even when a picture looks the same. The picture tests build a codec
 * over a TestPicture's buffer, let Compress turn the pixels into quantised coefficients and
 * Decompress turn those back into pixels in the same buffer. Both calls take the same Run, because
 * dequantising needs the scale used for quantising.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "codec/block/BlockTables.h"
#include "codec/block/CBlockCodec.h"
#include "codec/block/ColourConversion.h"
#include "tests/codec/TestPicture.h"

namespace {

struct Rgb {
    int blue, green, red;
};

Rgb PixelAt(TestPicture& picture, int x, int y) {
    const std::uint8_t* p = picture.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

// The ASSERT macros return only from this helper, so after the first wrong pixel the calling test
// still runs on.
void ExpectPicture(TestPicture& picture, Rgb expected) {
    for (int y = 0; y < picture.Buffer().height; ++y)
        for (int x = 0; x < picture.Buffer().width; ++x) {
            const Rgb got = PixelAt(picture, x, y);
            ASSERT_EQ(got.blue, expected.blue) << x << "," << y;
            ASSERT_EQ(got.green, expected.green) << x << "," << y;
            ASSERT_EQ(got.red, expected.red) << x << "," << y;
        }
}

TEST(BlockTables, CosineTableHasTheFloatStepsTellingEntries) {
    FillCosTable();
    EXPECT_EQ(g_cosTable[0], 1.0f);
    EXPECT_FLOAT_EQ(g_cosTable[1], 0.98078519f);
    // Entry i is the cosine of i * kCosStep, so the step's small excess over pi/16 grows with the
    // index: 0.7071055 here, where exactly 45 degrees gives 0.7071068.
    EXPECT_FLOAT_EQ(g_cosTable[4], 0.70710552f);
    EXPECT_FLOAT_EQ(g_cosTable[8], -3.6199901e-6f);  // not 0: the step is not pi/16
    EXPECT_EQ(g_cosTable[16], -1.0f);
    // 105 is 15 * 7, the largest (2x + 1) * u of an 8-point transform; the exact angle would give
    // -0.195090.
    EXPECT_FLOAT_EQ(g_cosTable[105], -0.19513692f);
    EXPECT_EQ(static_cast<double>(kCosStep), 0.19634999334812164);
    EXPECT_EQ(static_cast<double>(kC0), 0.7070000171661377);
}

TEST(BlockTables, QuantisationTablesAreTheAnnexKExamples) {
    const std::array<int, 8> lumRow0{16, 11, 10, 16, 24, 40, 51, 61};
    const std::array<int, 8> chromRow0{17, 18, 24, 47, 99, 99, 99, 99};
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(g_lumQuant[v], lumRow0[v]);
        EXPECT_EQ(g_chromQuant[v], chromRow0[v]);
    }
    EXPECT_EQ(g_lumQuant[63], 99);
    EXPECT_EQ(g_lumQuant[8 * 6 + 5], 121);
    EXPECT_EQ(g_chromQuant[8 * 3 + 1], 66);
}

TEST(ColourConversion, ForwardGivesLevelShiftedPlanes) {
    const PlaneValues black = ForwardConvert(0, 0, 0);
    EXPECT_EQ(black.y, -128.0f);
    EXPECT_EQ(black.cr, -127.5f);
    EXPECT_EQ(black.cb, -127.5f);
    // For equal inputs v the planes are -128 - 0.2 v, 0.75 v - 127.5 and 0.6 v - 127.5, so 255
    // gives y = -128 - 51 = -179. The three greys together pin each plane's offset and its sum of
    // weights.
    const PlaneValues white = ForwardConvert(255, 255, 255);
    EXPECT_EQ(white.y, -179.0f);
    EXPECT_EQ(white.cr, 63.75f);
    EXPECT_EQ(white.cb, 25.5f);
    const PlaneValues grey = ForwardConvert(128, 128, 128);
    EXPECT_EQ(grey.y, -153.6f);
    EXPECT_EQ(grey.cr, -31.5f);
    EXPECT_FLOAT_EQ(grey.cb, -50.7f);  // 77.3 stored as a float, less 128
}

TEST(ColourConversion, ZeroPlanesGiveMagentaWithGreen16) {
    std::uint8_t out[3];
    InverseConvert(0.0f, 0.0f, 0.0f, out);
    EXPECT_EQ(out[0], 255);  // blue 383 before clamping
    EXPECT_EQ(out[1], 16);   // green 16.50004
    EXPECT_EQ(out[2], 255);  // red 332
}

TEST(ColourConversion, ForwardThenBackLosesAtMostOneDownward) {
    struct Case {
        Rgb in, out;
    };
    // The conversion back truncates (16.50004 gave 16 above), so a result that falls just short of
    // 128 becomes 127, as red does in the last row.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}}, {{255, 255, 255}, {255, 255, 255}}, {{50, 100, 200}, {50, 100, 200}},
        {{1, 0, 0}, {0, 0, 0}}, {{128, 128, 128}, {128, 128, 127}},
    };
    for (const Case& c : cases) {
        const PlaneValues pv = ForwardConvert(c.in.blue, c.in.green, c.in.red);
        std::uint8_t out[3];
        InverseConvert(pv.y, pv.cr, pv.cb, out);
        EXPECT_EQ(out[0], c.out.blue);
        EXPECT_EQ(out[1], c.out.green);
        EXPECT_EQ(out[2], c.out.red);
    }
    // Steps of 5 and 3 divide 255, so blue and green reach both ends of their range, while red
    // stops at 252: 52 * 86 * 37 = 165464 colours.
    for (int b = 0; b < 256; b += 5)
        for (int g = 0; g < 256; g += 3)
            for (int r = 0; r < 256; r += 7) {
                const PlaneValues pv = ForwardConvert(b, g, r);
                std::uint8_t out[3];
                InverseConvert(pv.y, pv.cr, pv.cb, out);
                const int in[3] = {b, g, r};
                // The sum out[k] + 1 is an int, so a sample that wrapped from 0 to 255 gives 256
                // and fails.
                for (int k = 0; k < 3; ++k)
                    ASSERT_TRUE(out[k] == in[k] || out[k] + 1 == in[k]) << b << " " << g << " " << r;
            }
}

TEST(BlockCodec, GridCoversPartialBlocks) {
    struct Case {
        int width, height, rows, cols;
    };
    // Each count is the size over 8, rounded up: 9 pixels need 2 blocks. The swapped pairs catch a
    // mix-up of rows and columns.
    const Case cases[] = {{8, 8, 1, 1}, {1, 1, 1, 1}, {16, 12, 2, 2}, {12, 16, 2, 2}, {9, 8, 1, 2}, {8, 9, 2, 1}};
    for (const Case& c : cases) {
        TestPicture picture(c.width, c.height);
        CBlockCodec codec(picture.Buffer());
        EXPECT_EQ(codec.BlockRows(), c.rows) << c.width << "x" << c.height;
        EXPECT_EQ(codec.BlockCols(), c.cols) << c.width << "x" << c.height;
        EXPECT_EQ(codec.Width(), c.width);
        EXPECT_EQ(codec.Height(), c.height);
    }
}

// Flat 8 x 8 pictures: the coefficients after Compress (DC of Y, Cr, Cb; all others 0)
// and the pixel after Decompress, at the scales of qualities 99, 50 and 1, and the
// extremes white and black at quality 50.
TEST(BlockCodec, FlatPicturesGiveTheKnownCoefficientsAndPixels) {
    struct Case {
        Rgb colour;
        float scale;
        // DC is about 8 times the flat plane value, divided by the first table entry times the
        // scale. Grey at scale 1 gives -153.6 * 8 / 16 = -76.8, rounded to -77. At scale 0.02 an
        // exact 8 would give -3840, but kC0 = 0.707 makes the factor 7.9976, hence -3839.
        float dcY, dcCr, dcCb;  // quantised
        Rgb result;
    };
    const Case cases[] = {
        {{128, 128, 128}, 1.0f, -77, -15, -24, {127, 127, 127}},
        {{128, 128, 128}, 0.02f, -3839, -741, -1193, {128, 127, 128}},
        {{128, 128, 128}, 1.98f, -39, -7, -12, {127, 130, 130}},
        {{255, 255, 255}, 1.0f, -89, 30, 12, {255, 253, 255}},
        {{0, 0, 0}, 1.0f, -64, -60, -60, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.colour.blue << "," << c.colour.green << "," << c.colour.red
                                        << " scale " << c.scale);
        TestPicture picture(8, 8);
        picture.Fill(c.colour.blue, c.colour.green, c.colour.red);
        CBlockCodec codec(picture.Buffer());
        const CBlockCodec::Run run{c.scale, CodecExecution::FromEnvironment()};
        codec.Compress(run);
        EXPECT_EQ(codec.Blocks(0)[0].m_data[0], c.dcY);
        EXPECT_EQ(codec.Blocks(1)[0].m_data[0], c.dcCr);
        EXPECT_EQ(codec.Blocks(2)[0].m_data[0], c.dcCb);
        for (int k = 1; k < 64; ++k) {
            ASSERT_EQ(codec.Blocks(0)[0].m_data[k], 0.0f) << k;
            ASSERT_EQ(codec.Blocks(1)[0].m_data[k], 0.0f) << k;
            ASSERT_EQ(codec.Blocks(2)[0].m_data[k], 0.0f) << k;
        }
        ExpectPicture(picture, c.colour);  // Compress only reads
        codec.Decompress(run);
        ExpectPicture(picture, c.result);
    }
}

TEST(BlockCodec, DecompressDequantisesInPlace) {
    TestPicture picture(8, 8);
    picture.Fill(128, 128, 128);
    CBlockCodec codec(picture.Buffer());
    const CBlockCodec::Run run{1.0f, CodecExecution::FromEnvironment()};
    codec.Compress(run);
    codec.Decompress(run);
    // The quantised -77, -15 and -24 times the table entries 16, 17 and 17. The products replace
    // the quantised values, so a second Decompress without a new Compress would multiply them
    // again.
    EXPECT_EQ(codec.Blocks(0)[0].m_data[0], -1232.0f);
    EXPECT_EQ(codec.Blocks(1)[0].m_data[0], -255.0f);
    EXPECT_EQ(codec.Blocks(2)[0].m_data[0], -408.0f);
}

TEST(BlockCodec, ZeroCoefficientsDecodeToMagenta) {
    TestPicture picture(8, 8);
    picture.Fill(10, 20, 30);
    CBlockCodec codec(picture.Buffer());  // coefficients start at 0.0
    const CBlockCodec::Run run{1.0f, CodecExecution::FromEnvironment()};
    codec.Decompress(run);
    ExpectPicture(picture, {255, 16, 255});
}

TEST(BlockCodec, FlatBlocksHaveOnlyADcCoefficientAtEveryScale) {
    // Quality 100 is left out because its scale of 0 does not quantise, and the small sums left
    // where the float cosines fail to cancel would show. At quality 99 the luminance entry 10
    // gives a step of 0.2, so such a residue must stay below 0.1 to round to 0.
    for (int q = 1; q < 100; ++q) {
        TestPicture picture(8, 8);
        picture.Fill(200, 30, 90);
        CBlockCodec codec(picture.Buffer());
        const CBlockCodec::Run run{static_cast<float>((100 - q) * 0.02), CodecExecution::FromEnvironment()};
        codec.Compress(run);
        for (int k = 1; k < 64; ++k) {
            ASSERT_EQ(codec.Blocks(0)[0].m_data[k], 0.0f) << q << " " << k;
            ASSERT_EQ(codec.Blocks(1)[0].m_data[k], 0.0f) << q << " " << k;
            ASSERT_EQ(codec.Blocks(2)[0].m_data[k], 0.0f) << q << " " << k;
        }
    }
}

TEST(BlockCodec, CompressIsRepeatableAndLeavesThePixels) {
    TestPicture picture(21, 13);
    picture.FillPattern(7);
    const auto before = picture.Bytes();
    CBlockCodec codec(picture.Buffer());
    const CBlockCodec::Run run{0.6f, CodecExecution::FromEnvironment()};
    codec.Compress(run);
    const std::size_t n = codec.BlockCount();
    // One range covers all three planes because they lie one after another in a single allocation:
    // 3 * 2 = 6 blocks here, so 6 * 3 * 64 = 1152 floats.
    std::vector<float> first(codec.Blocks(0)[0].m_data, codec.Blocks(0)[0].m_data + 64 * 3 * n);
    codec.Compress(run);
    std::vector<float> second(codec.Blocks(0)[0].m_data, codec.Blocks(0)[0].m_data + 64 * 3 * n);
    EXPECT_EQ(first, second);
    EXPECT_EQ(picture.Bytes(), before);
}

// Partial blocks along the top and right edges: every pixel is written exactly from
// its own block, nothing beyond the picture (row padding, memory around it) changes.
TEST(BlockCodec, PartialBlocksStayInsideThePicture) {
    const std::pair<int, int> sizes[] = {{1, 1}, {9, 9}, {9, 8}, {8, 9}, {3, 17}, {17, 3}, {23, 11}};
    for (auto [w, h] : sizes) {
        TestPicture picture(w, h);
        picture.FillPattern(w * 100 + h);
        CBlockCodec codec(picture.Buffer());
        const CBlockCodec::Run run{1.0f, CodecExecution::FromEnvironment()};
        codec.Compress(run);
        codec.Decompress(run);
        EXPECT_TRUE(picture.GuardsIntact()) << w << "x" << h;
    }
}

TEST(BlockCodec, NinebyNineWritesExactly81Pixels) {
    TestPicture picture(9, 9);
    picture.Fill(128, 128, 128);
    CBlockCodec codec(picture.Buffer());
    const CBlockCodec::Run run{1.0f, CodecExecution::FromEnvironment()};
    codec.Compress(run);
    codec.Decompress(run);
    // Block (1, 1) holds one pixel, the top-right corner, over 63 samples of 0.0, so
    // it gets a different colour from the whole blocks; every pixel was rewritten.
    int changed = 0;
    // Grey 128 decodes to red 127 in a whole block at this scale, so a red of 128 marks a pixel
    // that was not rewritten. The total is 64 + 8 + 8 + 1 over the four blocks.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) changed += PixelAt(picture, x, y).red != 128;
    EXPECT_EQ(changed, 81);
    EXPECT_TRUE(picture.GuardsIntact());
}

// Quality 100 (scale 0) keeps the coefficients unquantised, so the picture comes back
// within the conversions' rounding: never a flat colour.
TEST(BlockCodec, ScaleZeroIsNearlyLossless) {
    const std::pair<int, int> sizes[] = {{8, 8}, {9, 9}, {37, 21}};
    for (auto [w, h] : sizes) {
        TestPicture picture(w, h);
        picture.FillPattern(3);
        const auto before = picture.Bytes();
        CBlockCodec codec(picture.Buffer());
        const CBlockCodec::Run run{0.0f, CodecExecution::FromEnvironment()};
        codec.Compress(run);
        codec.Decompress(run);
        const auto after = picture.Bytes();
        int worst = 0;
        for (std::size_t i = 0; i < before.size(); ++i) worst = std::max(worst, std::abs(before[i] - after[i]));
        // The colour conversions alone may lose one level, as the round-trip test shows; the limit
        // leaves one more for the transform.
        EXPECT_LE(worst, 2) << w << "x" << h;
        EXPECT_TRUE(picture.GuardsIntact());
    }
}

}  // namespace
