/*
 * Exercises the wavelet codec on single steps with worked numbers, against the literal reference
 * on random planes, and through whole runs that write to the picture. The step tests share a
 * fixture that holds picture, codec and temporary, and read or set the planes directly. The
 * threshold tests go the other way round: they choose the decomposed values, reconstruct a picture
 * from them, compress it and decompose again to see which positions were reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "tests/codec/ReferenceWavelet.h"
#include "tests/codec/TestPicture.h"

namespace {

// A codec over a picture of the given size, with a step temporary big enough for any
// region of it.
struct Fixture {
    // The comma expression fills the picture before the codec is built, because the constructor
    // copies the pixels into the planes. This relies on picture being declared ahead of codec:
    // members are initialised in order of declaration.
    Fixture(int w, int h)
        : picture(w, h), codec((picture.FillPattern(5), picture.Buffer())), temp(CWaveletCodec::TempSize(w, h)) {}

    std::vector<std::int32_t> Row(int k, int y, int n) const {
        const std::int32_t* row = codec.Planes()[k] + static_cast<std::size_t>(y) * codec.Width();
        return std::vector<std::int32_t>(row, row + n);
    }
    void SetRow(int k, int y, const std::vector<std::int32_t>& values) {
        std::copy(values.begin(), values.end(), codec.Planes()[k] + static_cast<std::size_t>(y) * codec.Width());
    }
    std::vector<std::int32_t> Plane(int k) const {
        return std::vector<std::int32_t>(codec.Planes()[k], codec.Planes()[k] + codec.Width() * codec.Height());
    }

    TestPicture picture;
    CWaveletCodec codec;
    std::vector<std::int32_t> temp;
};

TEST(WaveletCodec, PlanesHoldTheBytesOfEachPixel) {
    TestPicture picture(3, 2);
    picture.Fill(0, 0, 0);
    std::uint8_t* p = picture.Pixel(2, 1);
    p[0] = 10;
    p[1] = 20;
    p[2] = 30;
    CWaveletCodec codec(picture.Buffer());
    // Row 1 of a picture 3 wide, column 2: index 5. The planes are packed, without the padding of
    // the pixel rows.
    const std::size_t at = 1 * 3 + 2;
    EXPECT_EQ(codec.Planes()[0][at], 10);
    EXPECT_EQ(codec.Planes()[1][at], 20);
    EXPECT_EQ(codec.Planes()[2][at], 30);
    p[0] = 99;  // later pixel changes do not reach the planes
    EXPECT_EQ(codec.Planes()[0][at], 10);
}

// The first row splits into lows 10, 30, 7 and details 20 + 128 - 10 = 138 and 25 + 128 - 30 =
// 123; the 7 has no partner. The picture is wider and taller than the region, so a step that
// strays past column w or into row 1 is noticed.
TEST(WaveletCodec, RowStepsOnTheWorkedRows) {
    struct Case {
        std::vector<std::int32_t> row, split;
    };
    const Case cases[] = {
        {{10, 20, 30, 25, 7}, {10, 30, 7, 138, 123}},
        {{100, 90, 80, 200}, {100, 80, 118, 248}},
        {{42}, {42}},
    };
    for (const Case& c : cases) {
        Fixture f(7, 2);
        const int w = static_cast<int>(c.row.size());
        f.SetRow(1, 0, c.row);
        const auto rowAbove = f.Row(1, 1, 7);
        const auto tail = f.Row(1, 0, 7);
        f.codec.SplitRows(w, 1, 1, f.temp.data());
        EXPECT_EQ(f.Row(1, 0, w), c.split);
        EXPECT_EQ(f.Row(1, 1, 7), rowAbove);  // outside the region
        const auto after = f.Row(1, 0, 7);
        EXPECT_TRUE(std::equal(after.begin() + w, after.end(), tail.begin() + w));  // columns w.. of its row
        f.codec.MergeRows(w, 1, 1, f.temp.data());
        EXPECT_EQ(f.Row(1, 0, w), c.row);
    }
}

// Puts the first worked row into the middle column of three, where the samples lie a whole plane
// width apart, and expects the same split and the same way back.
TEST(WaveletCodec, ColumnStepsMatchRowStepsTransposed) {
    Fixture f(3, 5);
    const std::int32_t column[] = {10, 20, 30, 25, 7};
    for (int y = 0; y < 5; ++y) f.codec.Planes()[2][y * 3 + 1] = column[y];
    f.codec.SplitColumns(3, 5, 2, f.temp.data());
    const std::int32_t split[] = {10, 30, 7, 138, 123};
    for (int y = 0; y < 5; ++y) EXPECT_EQ(f.codec.Planes()[2][y * 3 + 1], split[y]);
    f.codec.MergeColumns(3, 5, 2, f.temp.data());
    for (int y = 0; y < 5; ++y) EXPECT_EQ(f.codec.Planes()[2][y * 3 + 1], column[y]);
}

TEST(WaveletCodec, DegenerateRegionsChangeNothing) {
    Fixture f(6, 5);
    const auto before = f.Plane(0);
    f.codec.SplitRows(1, 5, 0, f.temp.data());
    f.codec.MergeRows(1, 5, 0, f.temp.data());
    f.codec.SplitColumns(6, 1, 0, f.temp.data());
    f.codec.MergeColumns(6, 1, 0, f.temp.data());
    // Empty regions do come up: halving a small picture level by level soon truncates a side to 0,
    // as 3, 1, 0 does.
    for (auto [w, h] : {std::pair{0, 5}, std::pair{6, 0}, std::pair{0, 0}}) {
        f.codec.SplitRows(w, h, 0, f.temp.data());
        f.codec.SplitColumns(w, h, 0, f.temp.data());
        f.codec.MergeRows(w, h, 0, f.temp.data());
        f.codec.MergeColumns(w, h, 0, f.temp.data());
    }
    EXPECT_EQ(f.Plane(0), before);
    f.codec.SplitRows(1, 5, 0, f.temp.data());
    EXPECT_EQ(f.Plane(0), before);  // one low sample per row, no detail
}

// The codec's steps against the literal whole-region transcription, on regions of
// every parity, with samples far outside 0..255: split then merge is the identity.
TEST(WaveletCodec, StepsMatchTheReferenceAndInvertExactly) {
    std::mt19937 random(1);
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {5, 4}, {64, 3}, {65, 66}, {130, 7}, {7, 129}};
    for (auto [width, height] : sizes) {
        Fixture f(width, height);
        std::vector<std::int32_t> planes[3];
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < width * height; ++i)
                f.codec.Planes()[k][i] = static_cast<std::int32_t>(random() % 200001) - 100000;
            planes[k] = f.Plane(k);
        }
        ReferenceWavelet reference(width, height, planes);
        // A region about two thirds as wide and three quarters as high as the picture, such as 44
        // x 50 of 65 x 66. Row spacing and region width then differ, and the comparison of whole
        // planes also covers the samples outside the region.
        const int w = width - width / 3, h = height - height / 4;
        f.codec.SplitRows(w, h, 0, f.temp.data());
        reference.SplitRows(w, h, 0);
        f.codec.SplitColumns(w, h, 1, f.temp.data());
        reference.SplitColumns(w, h, 1);
        f.codec.SplitColumns(width, height, 2, f.temp.data());
        reference.SplitColumns(width, height, 2);
        for (int k = 0; k < 3; ++k) ASSERT_EQ(f.Plane(k), reference.planes[k]) << width << "x" << height;
        f.codec.MergeRows(w, h, 0, f.temp.data());
        f.codec.MergeColumns(w, h, 1, f.temp.data());
        f.codec.MergeColumns(width, height, 2, f.temp.data());
        for (int k = 0; k < 3; ++k) ASSERT_EQ(f.Plane(k), planes[k]) << width << "x" << height;
    }
}

TEST(WaveletCodec, CompressMatchesTheReference) {
    // Sides below 16 truncate to 0 at some level or leave a low band less than one sample wide;
    // 33, 47, 129 and 65 leave unpaired samples.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {16, 16}, {100, 16}, {33, 47}, {129, 65}, {200, 150}};
    for (auto [width, height] : sizes) {
        for (float threshold : {0.0f, 1.0f, 10.0f, 19.8f}) {
            // A new codec for each threshold, since Compress changes the planes that the reference
            // has to start from as well.
            Fixture f(width, height);
            std::vector<std::int32_t> planes[3] = {f.Plane(0), f.Plane(1), f.Plane(2)};
            ReferenceWavelet reference(width, height, planes);
            f.codec.Compress(4, {threshold, CodecExecution::FromEnvironment()});
            reference.Compress(4, threshold);
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(f.Plane(k), reference.planes[k]) << width << "x" << height << " t=" << threshold;
        }
    }
}

// Sets the decomposed planes directly: reconstructing them gives a picture whose
// decomposition is exactly these planes, so a Compress on it shows which positions the
// threshold touches.
class ThresholdProbe {
public:
    ThresholdProbe(int w, int h) : f(w, h) {
        // At every position the three planes hold 128, 168 and 208 in some order, so s = 504 - 384
        // = 120. That is above the thresholds used here, and only positions changed through Set
        // can be reset.
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < w * h; ++i) f.codec.Planes()[k][i] = 128 + 40 * ((i + k) % 3);  // |s| large
    }
    void Set(int i, int j, int a, int b, int c) {
        const int at = i * f.codec.Width() + j;
        f.codec.Planes()[0][at] = a;
        f.codec.Planes()[1][at] = b;
        f.codec.Planes()[2][at] = c;
    }
    int At(int k, int i, int j) const { return f.codec.Planes()[k][i * f.codec.Width() + j]; }
    void Run(float threshold) {
        // Order matters: Compress begins by decomposing, so it has to be given the reconstructed
        // planes to arrive at the chosen values. The last Decompose exposes what the threshold
        // left, which works because splitting and merging lose nothing.
        f.codec.Reconstruct(4, f.temp.data());
        f.codec.Compress(4, {threshold, CodecExecution::FromEnvironment()});
        f.codec.Decompose(4, f.temp.data());
    }
    Fixture f;
};

TEST(WaveletCodec, ThresholdResetsAllThreePlanesOnTheSignedSum) {
    struct Case {
        int a, b, c;
        float threshold;
        bool reset;
    };
    const Case cases[] = {
        {178, 78, 128, 0.5f, true},                                   // offsets cancel: s = 0
        {178, 78, 128, 0.0f, false},                                  // quality 100 resets nothing
        {129, 128, 128, 1.0f, false},                                 // threshold 1 resets only s = 0
        {128, 128, 128, 1.0f, true},   {147, 128, 128, 19.8f, true},  // |s| = 19
        {108, 129, 128, 19.8f, true},                                 // s = -19
        {148, 128, 128, 19.8f, false},                                // |s| = 20
    };
    for (const Case& c : cases) {
        ThresholdProbe probe(32, 32);
        // 32 / 16 = 2, so the spared low band is rows and columns 0 and 1, and this position is
        // open to the threshold. All three planes are checked afterwards because they are reset
        // together or not at all.
        probe.Set(5, 20, c.a, c.b, c.c);
        probe.Run(c.threshold);
        EXPECT_EQ(probe.At(0, 5, 20), c.reset ? 128 : c.a) << c.a << " " << c.b << " " << c.threshold;
        EXPECT_EQ(probe.At(1, 5, 20), c.reset ? 128 : c.b);
        EXPECT_EQ(probe.At(2, 5, 20), c.reset ? 128 : c.c);
    }
}

// The region widths are 100, 50, 25 and 12. The 25-wide split makes 13 lows, but the next region
// takes in just 12 of them, so column 12 stays behind as a low sample. The 12-wide split puts its
// lows in columns 0 to 5 and its details from column 6. The band test compares with 100 / 16 =
// 6.25 and 16 / 16 = 1, which spares columns 0 to 6 of row 0.
TEST(WaveletCodec, LowBandOf100By16SparesColumnSixNotColumnTwelve) {
    ThresholdProbe probe(100, 16);
    // The offsets +50, -50 and 0 cancel, so every one of these positions would be reset if the
    // band did not spare it.
    for (int j : {5, 6, 7, 12}) probe.Set(0, j, 178, 78, 128);
    probe.Set(1, 3, 178, 78, 128);  // row 1 is outside the low band
    probe.Run(19.8f);
    EXPECT_EQ(probe.At(0, 0, 5), 178);  // final low part
    EXPECT_EQ(probe.At(0, 0, 6), 178);  // detail column of the last level, spared
    EXPECT_EQ(probe.At(0, 0, 7), 128);
    EXPECT_EQ(probe.At(0, 0, 12), 128);  // unpaired low sample of the 25-column region
    EXPECT_EQ(probe.At(1, 1, 3), 128);
}

// The one position, 0, is below 1 / 16 in both directions, so it counts as low band even at the
// harshest quality, and regions one or zero samples wide have nothing to split.
TEST(WaveletCodec, OnePixelPictureNeverChanges) {
    TestPicture picture(1, 1);
    picture.Fill(3, 200, 17);
    CWaveletCodec codec(picture.Buffer());
    CodecRun::RunWavelet(codec, 1);
    EXPECT_EQ(codec.Planes()[0][0], 3);
    EXPECT_EQ(codec.Planes()[1][0], 200);
    EXPECT_EQ(codec.Planes()[2][0], 17);
}

TEST(WaveletCodec, WriteBackClampsButPlanesKeepTheirValues) {
    TestPicture picture(2, 1);
    CWaveletCodec codec(picture.Buffer());
    // Two samples for each plane in turn: 300 and -5 are the blue bytes of the two pixels, 77 and
    // 256 the green ones.
    const std::int32_t values[6] = {300, -5, 77, 256, 0, 255};
    for (int k = 0; k < 3; ++k)
        for (int x = 0; x < 2; ++x) codec.Planes()[k][x] = values[k * 2 + x];
    codec.WriteBack(CodecExecution::FromEnvironment());
    EXPECT_EQ(picture.Pixel(0, 0)[0], 255);
    EXPECT_EQ(picture.Pixel(1, 0)[0], 0);
    EXPECT_EQ(picture.Pixel(0, 0)[1], 77);
    EXPECT_EQ(picture.Pixel(1, 0)[1], 255);
    // The planes must keep 300 and -5: a clamped plane would decompose into other details on the
    // next run.
    EXPECT_EQ(codec.Planes()[0][0], 300);
    EXPECT_EQ(codec.Planes()[0][1], -5);
    EXPECT_TRUE(picture.GuardsIntact());
}

TEST(WaveletCodec, QualityHundredLeavesThePlanes) {
    Fixture f(37, 29);
    const auto before = f.Plane(1);
    // No absolute sum is below 0, so nothing is reset and the merges restore every sample.
    f.codec.Compress(4, {0.0f, CodecExecution::FromEnvironment()});
    EXPECT_EQ(f.Plane(1), before);
}

// Repeating a wavelet run at the same or a higher quality changes nothing, also with
// block-codec runs between them: the wavelet codec never reads the pixels again.
TEST(WaveletCodec, RepeatAtSameQualityIsIdempotent) {
    for (auto [w, h] : {std::pair{48, 32}, std::pair{37, 23}}) {
        TestPicture picture(w, h);
        picture.FillPattern(9);
        CBlockCodec block(picture.Buffer());
        CWaveletCodec wavelet(picture.Buffer());
        CodecRun::RunWavelet(wavelet, 30);
        const auto first = picture.Bytes();
        CodecRun::RunCosine(block, 20);
        // Makes sure the block codec really altered the pixels; otherwise the equality after the
        // next wavelet run would prove nothing.
        EXPECT_NE(picture.Bytes(), first);
        CodecRun::RunWavelet(wavelet, 30);
        EXPECT_EQ(picture.Bytes(), first);
        // Quality 30 has threshold 14 and quality 80 has 4. After the first run each detail
        // position either holds 128 in all planes or has |s| of at least 14, so a lower threshold
        // finds nothing new to reset.
        CodecRun::RunWavelet(wavelet, 80);
        EXPECT_EQ(picture.Bytes(), first);
        EXPECT_TRUE(picture.GuardsIntact());
    }
}

}  // namespace
