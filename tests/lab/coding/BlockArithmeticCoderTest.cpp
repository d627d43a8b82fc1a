/*
 * Round-trips blocks of 192 coefficients through BlockArithmeticCoder and checks that damaged
 * input is either refused or decoded without leaving the output buffer. The coefficients come from
 * CBlockCodec or from generated extremes, and ExpectRoundTrip cuts them into bands that are coded
 * and decoded one by one. Byte 0 of a segment is a marker owned by the tests, so the coded bytes
 * start at index 1; Encode, DecodeGuarded and the damage test all rely on that. The random
 * generators have fixed seeds, so a failing case repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "lab/coding/BlockArithmeticCoder.h"
#include "tests/codec/TestPicture.h"

namespace {

constexpr std::size_t kValues = BlockArithmeticCoder::kBlockValues;
constexpr std::int16_t kGuard = 0x5A5A;
// More than one block of 192 values, so a decoder that runs on for a whole extra block still
// writes inside the vector and changes the guards.
constexpr std::size_t kGuardValues = 256;

// The size of values is a multiple of 192, and the tests get the block count back by dividing. The
// same perRow has to go to Encode and Decode.
struct Band {
    std::vector<std::int16_t> values;  // blocks * 192
    std::int32_t perRow;
};

// The block codec's quantised coefficients of a patterned picture at `quality`.
Band CodecBand(std::int32_t width, std::int32_t height, std::int32_t quality) {
    TestPicture picture(width, height);
    picture.FillPattern(static_cast<std::uint32_t>(width * 31 + height));
    CBlockCodec codec(picture.Buffer());
    codec.Compress({CodecRun::ScaleForQuality(quality), {CodecExecution::SimdPath::Plain, 1}});
    Band band{std::vector<std::int16_t>(codec.BlockCount() * kValues), codec.BlockCols()};
    // The codec keeps one block array per plane, while the coder takes the three planes of a block
    // together. Coefficient 5 of plane 2 in block b lands at b * 192 + 133.
    for (std::size_t b = 0; b < codec.BlockCount(); ++b)
        for (int plane = 0; plane < 3; ++plane)
            for (int i = 0; i < 64; ++i)
                band.values[b * kValues + static_cast<std::size_t>(plane * 64 + i)] =
                    static_cast<std::int16_t>(codec.Blocks(plane)[b].m_data[i]);
    return band;
}

// `first` and `blocks` count blocks, not values: first = 9 starts at value 1728.
std::vector<std::uint8_t> Encode(const std::vector<std::int16_t>& values, std::size_t first, std::size_t blocks,
                                 std::int32_t perRow) {
    std::vector<std::uint8_t> out = {0xEE};  // the segment is appended after what is there
    BlockArithmeticCoder::Encode(values.data() + first * kValues, blocks, perRow, out);
    return out;
}

// Decodes into a buffer with guard values after the band; false when they changed.
Status DecodeGuarded(const std::vector<std::uint8_t>& segment, std::size_t blocks, std::int32_t perRow,
                     std::vector<std::int16_t>* values, bool* guardsIntact) {
    // The band part starts as the guard value too, so what a failed decode leaves unwritten stays
    // 23130 and does not look like decoded zeros.
    std::vector<std::int16_t> out(blocks * kValues + kGuardValues, kGuard);
    Status status = BlockArithmeticCoder::Decode(segment.data() + 1, segment.size() - 1, out.data(), blocks, perRow);
    *guardsIntact = std::all_of(out.end() - kGuardValues, out.end(), [](std::int16_t v) { return v == kGuard; });
    // The guards must be checked before this, since the resize drops them. The values are handed
    // back even when decoding failed.
    out.resize(blocks * kValues);
    *values = out;
    return status;
}

// Codes `values` as bands of `rows` block rows (one band when `perRow` is not
// positive) and decodes every band back.
void ExpectRoundTrip(const std::vector<std::int16_t>& values, std::int32_t perRow, std::size_t rows,
                     const char* what) {
    const std::size_t blocks = values.size() / kValues;
    // A 17x33 picture has 3 by 5 blocks, so rows = 3 gives a step of 9 and bands of 9 and 6
    // blocks. A step larger than the picture gives one band.
    const std::size_t step = perRow > 0 ? rows * static_cast<std::size_t>(perRow) : blocks;
    for (std::size_t first = 0; first < blocks; first += step) {
        const std::size_t count = std::min(step, blocks - first);
        const std::vector<std::uint8_t> segment = Encode(values, first, count, perRow);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next case.
        ASSERT_EQ(segment[0], 0xEE) << what;
        std::vector<std::int16_t> decoded;
        bool guards = false;
        const Status status = DecodeGuarded(segment, count, perRow, &decoded, &guards);
        ASSERT_TRUE(status.Ok()) << what << ": " << status.Message();
        EXPECT_TRUE(guards) << what;
        ASSERT_TRUE(std::equal(decoded.begin(), decoded.end(), values.begin() + static_cast<std::ptrdiff_t>(first * kValues)))
            << what << ", band at block " << first;
    }
}

}  // namespace

TEST(BlockArithmeticCoderTest, CodecOutputComesBackForEverySizeQualityAndBand) {
    struct Size {
        std::int32_t width, height;
    };
    for (const Size size : {Size{1, 1}, Size{7, 9}, Size{17, 33}, Size{8, 40}, Size{130, 70}})
        for (const std::int32_t quality : {1, 50, 90, 99}) {
            const Band band = CodecBand(size.width, size.height, quality);
            const std::size_t gridRows = band.values.size() / kValues / static_cast<std::size_t>(band.perRow);
            const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) + " q" +
                                     std::to_string(quality);
            for (const std::size_t rows : {gridRows, std::size_t{1}, std::size_t{3}})
                ExpectRoundTrip(band.values, band.perRow, rows, (what + " rows " + std::to_string(rows)).c_str());
            // One-block bands, and the whole band read as rows of one block.
            for (std::size_t b = 0; b < band.values.size() / kValues; b += 7) {
                // Every seventh block, starting with block 0, is coded alone and so has no
                // neighbours to draw on.
                const std::vector<std::int16_t> one(band.values.begin() + static_cast<std::ptrdiff_t>(b * kValues),
                                                    band.values.begin() + static_cast<std::ptrdiff_t>((b + 1) * kValues));
                ExpectRoundTrip(one, 1, 1, (what + " one block").c_str());
            }
            // With perRow 1 the row count has to be the total number of blocks to keep everything
            // in one band.
            ExpectRoundTrip(band.values, 1, gridRows * static_cast<std::size_t>(band.perRow),
                            (what + " rows of one block").c_str());
        }
}

TEST(BlockArithmeticCoderTest, ExtremeValuesComeBack) {
    // The cases share this generator, so adding or reordering cases that draw from it changes the
    // data of those after them.
    std::mt19937 random(5);
    const std::size_t blocks = 24;
    struct Case {
        const char* name;
        std::int16_t (*value)(std::mt19937&, std::size_t block, int index);
    };
    const Case cases[] = {
        {"all zero", [](std::mt19937&, std::size_t, int) -> std::int16_t { return 0; }},
        // DC differences of +-65534 and AC values at the ends of the range.
        {"+-32767", [](std::mt19937&, std::size_t b, int i) -> std::int16_t {
             // The sign alternates along a plane and also from block to block, so index 0 is 32767
             // in even blocks and -32767 in odd ones.
             return static_cast<std::int16_t>(((b + static_cast<std::size_t>(i)) % 2 == 0) ? 32767 : -32767);
         }},
        {"every value nonzero", [](std::mt19937& r, std::size_t, int) -> std::int16_t {
             // The remainder gives -32767 to 32766. Moving 0 and above up by one skips zero and
             // ends at 32767.
             const int v = static_cast<int>(r() % 65534) - 32767;
             return static_cast<std::int16_t>(v >= 0 ? v + 1 : v);
         }},
        {"sparse", [](std::mt19937& r, std::size_t, int i) -> std::int16_t {
             // About one value in nine is drawn from -100 to 100. Otherwise index 63 is 1, so most
             // planes have a nonzero last value behind long runs of zeros.
             return static_cast<std::int16_t>(r() % 9 == 0 ? static_cast<int>(r() % 201) - 100 : i == 63 ? 1 : 0);
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::int16_t> values(blocks * kValues);
        for (std::size_t b = 0; b < blocks; ++b)
            for (int i = 0; i < static_cast<int>(kValues); ++i)
                values[b * kValues + static_cast<std::size_t>(i)] = c.value(random, b, i % 64);
        // The 24 blocks form 24 rows of one, four rows of 5 and a short one of 4, a single row,
        // and with 0 a band without a row length. Passing `blocks` as the row count keeps each of
        // these in one band.
        for (const std::int32_t perRow : {1, 5, 24, 0})
            ExpectRoundTrip(values, perRow, blocks, (std::string(c.name) + " per row " + std::to_string(perRow)).c_str());
    }
}

TEST(BlockArithmeticCoderTest, DamagedSegmentsFailOrStayInTheBand) {
    const Band band = CodecBand(130, 70, 50);
    const std::size_t blocks = band.values.size() / kValues;
    const std::vector<std::uint8_t> segment = Encode(band.values, 0, blocks, band.perRow);
    std::vector<std::int16_t> decoded;
    bool guards = false;

    // Clearly cut streams are refused as such.
    for (const std::size_t keep : {std::size_t{0}, std::size_t{3}, segment.size() / 2, segment.size() - 6}) {
        // The extra byte is the marker, so keep = 0 leaves an empty segment and the last case
        // drops the final five coded bytes.
        const std::vector<std::uint8_t> cut(segment.begin(), segment.begin() + static_cast<std::ptrdiff_t>(keep + 1));
        const Status status = DecodeGuarded(cut, blocks, band.perRow, &decoded, &guards);
        EXPECT_FALSE(status.Ok()) << "kept " << keep;
        EXPECT_EQ(status.Message(), "segment ends early") << "kept " << keep;
        EXPECT_TRUE(guards);
    }

    // Flipped bits, cuts anywhere and bytes of noise: whatever the status, every value
    // stays in the range and nothing is written past the band.
    std::mt19937 random(11);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<std::uint8_t> damaged = segment;
        if (trial % 3 == 0) {
            // Indices start at 1 because a flip in the marker would damage nothing the decoder
            // reads.
            damaged[1 + random() % (damaged.size() - 1)] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        } else if (trial % 3 == 1) {
            // At least the marker remains, which keeps the start pointer in DecodeGuarded valid,
            // and at least one coded byte goes.
            damaged.resize(1 + random() % (damaged.size() - 1));
        } else {
            for (std::size_t i = 1; i < damaged.size(); ++i) damaged[i] = static_cast<std::uint8_t>(random());
        }
        const Status status = DecodeGuarded(damaged, blocks, band.perRow, &decoded, &guards);
        EXPECT_TRUE(guards) << "trial " << trial;
        // Only the lower end needs a check: an int16_t cannot exceed 32767, so -32768 is the one
        // value outside the range.
        if (status.Ok())
            EXPECT_TRUE(std::all_of(decoded.begin(), decoded.end(), [](std::int16_t v) { return v >= -32767; }));
        else
            EXPECT_TRUE(status.Message() == "segment ends early" || status.Message() == "coefficient out of range");
    }
}
