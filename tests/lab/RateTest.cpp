// The rate estimates: the entropy of hand-made histograms, the band map of small odd
// regions, the block codec's estimate on blocks whose coefficients are known, and the
// wavelet estimate taken without touching the planes against the codec's own reset.

#include <gtest/gtest.h>

#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "lab/Entropy.h"
#include "lab/Histograms.h"
#include "lab/QuantisedCounts.h"
#include "lab/RateEstimate.h"
#include "lab/WaveletBands.h"
#include "lab/WaveletRates.h"
#include "tests/lab/LabPicture.h"

namespace {

TEST(EntropyTest, BitsOfHandMadeHistograms) {
    struct Case {
        std::vector<std::uint64_t> counts;
        double bits;
    } cases[] = {
        {{}, 0.0},
        {{7}, 0.0},  // one value costs nothing
        {{0, 5, 0}, 0.0},
        {{1, 1}, 2.0},                     // 1 bit each
        {{1, 1, 2}, 6.0},                  // H = 1.5 bits, 4 values
        {{1, 1, 1, 1, 1, 1, 1, 1}, 24.0},  // 3 bits each
        {{3, 1}, 4 * (0.75 * 0.41503749927884381 + 0.25 * 2.0)},
    };
    for (const Case& c : cases) EXPECT_NEAR(Entropy::Bits(c.counts), c.bits, 1e-12);
}

// Worked out by hand from the splits. 5 x 3 with 2 levels: regions 5 x 3 and 2 x 1.
// 100 x 16 with 4 levels: regions 100 x 16, 50 x 8, 25 x 4, 12 x 2.
TEST(WaveletBandsTest, BandOfEachPosition) {
    using B = WaveletBands;
    const B small(5, 3, 2);
    const B wide(100, 16, 4);
    struct Case {
        const B* bands;
        int i, j, band;
    } cases[] = {
        {&small, 0, 0, B::kLow},
        {&small, 0, 1, B::Detail(1, B::HL)},
        {&small, 0, 2, B::kLow},  // the unpaired even column of the 5-wide row: no deeper level takes it
        {&small, 0, 3, B::Detail(0, B::HL)},
        {&small, 0, 4, B::Detail(0, B::HL)},
        {&small, 1, 1, B::kLow},  // the unpaired even row of the 3-high columns
        {&small, 2, 0, B::Detail(0, B::LH)},
        {&small, 2, 4, B::Detail(0, B::HH)},
        {&wide, 0, 0, B::kLow},
        {&wide, 0, 5, B::kLow},
        {&wide, 0, 6, B::Detail(3, B::HL)},
        {&wide, 1, 0, B::Detail(3, B::LH)},
        {&wide, 1, 11, B::Detail(3, B::HH)},
        {&wide, 0, 12, B::kLow},  // unpaired low sample of the 25-wide region
        {&wide, 0, 13, B::Detail(2, B::HL)},
        {&wide, 3, 13, B::Detail(2, B::HH)},
        {&wide, 2, 3, B::Detail(2, B::LH)},
        {&wide, 7, 49, B::Detail(1, B::HH)},
        {&wide, 8, 30, B::Detail(0, B::LH)},
        {&wide, 15, 99, B::Detail(0, B::HH)},
        {&wide, 0, 99, B::Detail(0, B::HL)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bands->Band(c.i, c.j), c.band) << c.i << ", " << c.j;
    const B none(7, 7, 0);
    EXPECT_EQ(none.Band(6, 6), B::kLow);
}

// Two flat blocks: every AC coefficient rounds to 0, and the DC coefficient of each
// plane takes two different values, one per block: 1 bit for each of the two blocks
// in three histograms, none elsewhere.
TEST(BlockRateTest, FlatBlocksCostOnlyTheirDcDifferences) {
    Bitmap picture(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int k = 0; k < 3; ++k) picture.Pixels().Pixel(x, y)[k] = x < 8 ? 128 : 255;
    CBlockCodec codec(picture.Pixels());
    codec.Compress({CodecRun::ScaleForQuality(50), CodecExecution::FromEnvironment()});
    const Rate rate = RateEstimate::Block(codec);
    ASSERT_TRUE(rate.available);
    EXPECT_DOUBLE_EQ(rate.bits, 6.0);
    EXPECT_DOUBLE_EQ(rate.bpp, 6.0 / 128.0);
    EXPECT_DOUBLE_EQ(rate.zeroFraction, 378.0 / 384.0);
    EXPECT_DOUBLE_EQ(rate.CompressionRatio(), 512.0);
    // Quality 100 does not quantise: no estimate.
    codec.Compress({CodecRun::ScaleForQuality(100), CodecExecution::FromEnvironment()});
    EXPECT_FALSE(RateEstimate::Block(codec).available);
}

// Counts heard while the blocks are coded from stored sums (on several threads, part
// of them counted from the sums alone, as the window counts a part coded before its
// sums existed) equal the histograms of the coefficients Compress leaves, bin for bin.
TEST(BlockRateTest, CountsHeardFromTheSumsEqualTheCoefficientHistograms) {
    Bitmap picture(61, 45);  // partial blocks at both edges
    LabPicture::FillScene(picture);
    CBlockCodec reader(picture.Pixels());
    const std::size_t blocks = reader.BlockCount();
    std::vector<FloatBlock> sums(blocks * 3);
    reader.ForwardSums(sums.data(), CodecExecution::FromEnvironment());
    const QuantisedCounts::Magnitudes largest = QuantisedCounts::LargestSums(sums.data(), blocks, 3);
    for (int quality : {1, 37, 50, 99}) {
        for (int threads : {1, 4}) {
            CBlockCodec fresh(picture.Pixels());
            fresh.Compress({CodecRun::ScaleForQuality(quality), CodecExecution::FromEnvironment()});
            const Histograms expected = RateEstimate::BlockHistograms(fresh, 1);

            Bitmap target(61, 45);
            CBlockCodec codec(target.Pixels());
            const CBlockCodec::Run run{fresh.Scale(), {CodecExecution::SimdFromEnvironment(), threads}};
            QuantisedCounts counts(largest, run.scale);
            const CBlockCodec::BlockRange top{0, 2, 0, codec.BlockCols()};
            const CBlockCodec::BlockRange rest{2, codec.BlockRows(), 0, codec.BlockCols()};
            counts.CountBlocks(sums.data(), blocks, codec.BlockCols(), top);
            codec.DecompressFromSums(sums.data(), run, rest, target.Pixels(), counts.Listener());
            ASSERT_EQ(counts.Blocks(), blocks);
            const Histograms heard = counts.Take();
            for (int h = 0; h < 3 * 64; ++h) {
                for (std::int32_t v = expected.Low(h); v < expected.Low(h) + static_cast<std::int32_t>(expected.Bins(h).size()); ++v)
                    ASSERT_EQ(heard.CountOf(h, v), expected.CountOf(h, v)) << "quality " << quality << " histogram " << h;
            }
            EXPECT_EQ(RateEstimate::Block(heard, blocks, 61, 45).bits, RateEstimate::Block(fresh).bits);
        }
    }
}

// The estimate at a threshold, from the planes before the reset, equals the estimate of
// the planes the codec's own Threshold leaves; partial tiles and odd regions included.
TEST(WaveletRateTest, EstimateFromTheDecompositionMatchesTheCodecsReset) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{5, 3}, std::pair{37, 29}, std::pair{100, 16}, std::pair{64, 48}}) {
        Bitmap picture(w, h);
        LabPicture::FillScene(picture);
        CWaveletCodec decomposed(picture.Pixels(), CodecExecution::SimdPath::Plain, 1);
        std::vector<std::int32_t> temp(CWaveletCodec::TempSize(w, h));
        decomposed.Decompose(4, temp.data());
        const WaveletRates rates(decomposed.Planes(), w, h, 4, 3);
        for (int quality : {1, 2, 37, 50, 90, 99, 100}) {
            CWaveletCodec reset(picture.Pixels(), CodecExecution::SimdPath::Plain, 1);
            reset.Decompose(4, temp.data());
            reset.Threshold(4, CodecRun::ThresholdForQuality(quality));
            const Rate direct = RateEstimate::Wavelet(reset.Planes(), w, h, 4, 2);
            const Rate fromTable = rates.At(CodecRun::ThresholdForQuality(quality));
            EXPECT_EQ(direct.bits, fromTable.bits) << w << "x" << h << " quality " << quality;
            EXPECT_EQ(direct.zeroFraction, fromTable.zeroFraction) << w << "x" << h << " quality " << quality;
            EXPECT_EQ(direct.bpp, direct.bits / (w * h));
        }
    }
}

// A 2 x 2 picture has one level of 2 x 2, three detail samples per plane: with all
// pixels equal every detail is 128, and the low band holds one value per plane.
TEST(WaveletRateTest, FlatPictureHasOnlyZeroDetails) {
    Bitmap picture(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 3; ++k) picture.Pixels().Pixel(x, y)[k] = static_cast<std::uint8_t>(50 + 60 * k);
    CWaveletCodec codec(picture.Pixels(), CodecExecution::SimdPath::Plain, 1);
    std::vector<std::int32_t> temp(CWaveletCodec::TempSize(2, 2));
    codec.Decompose(4, temp.data());
    const Rate rate = RateEstimate::Wavelet(codec.Planes(), 2, 2, 4);
    EXPECT_EQ(rate.bits, 0.0);
    EXPECT_EQ(rate.zeroFraction, 1.0);
}

}  // namespace
