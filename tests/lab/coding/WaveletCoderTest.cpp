/*
 * Checks that WaveletCoder gives back the exact 16-bit values of a band of picture rows, and that
 * decoding cut, altered or random bytes leaves the memory around the band unchanged. A BandBuffer
 * owns three guarded planes and the Band that points into them. The round-trip tests fill one from
 * a picture or with chosen values, encode it to a byte segment and decode that into a second,
 * fresh buffer. Values are then compared inside the band and guards outside it. The damage tests
 * check the guards after each decode, whatever status it returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/wavelet/WaveletTiles.h"
#include "lab/coding/WaveletCoder.h"
#include "tests/codec/TestPicture.h"

namespace {

constexpr std::int16_t kGuard = 0x5A5A;

// The values of rows [rowBegin, rowEnd) of a width x height picture, three planes with
// guard rows above and below and guard columns right of each row, so a write outside
// the band shows up.
struct BandBuffer {
    // The whole of each plane starts as guard, the band's own values included. A width of 20 and
    // 16 rows give a stride of 25 and 25 x (16 + 6) = 550 values per plane. The band is set last
    // because Start needs the planes at their final size.
    BandBuffer(std::int32_t width, std::int32_t height, std::int32_t rowBegin, std::int32_t rowEnd)
        : stride(width + 5), rows(rowEnd - rowBegin) {
        for (auto& plane : memory) plane.assign(static_cast<std::size_t>(stride) * (rows + 2 * kGuardRows), kGuard);
        band = WaveletCoder::Band{width, height, rowBegin, rowEnd, {Start(0), Start(1), Start(2)}, stride};
    }
    std::int16_t* Start(int k) { return memory[k].data() + static_cast<std::size_t>(stride) * kGuardRows; }
    // Row r counts from the band's first row, not the picture's: r = 0 is rowBegin.
    std::int16_t& At(int k, std::int32_t r, std::int32_t x) { return band.planes[k][r * stride + x]; }

    // Every value outside the band's rows and columns still holds the guard.
    bool GuardsIntact() const {
        for (int k = 0; k < 3; ++k)
            for (std::size_t i = 0; i < memory[k].size(); ++i) {
                // Turns the index back into a band row and column. With a stride of 25, index 80
                // is row 80 / 25 - 3 = 0, column 5; index 98 is row 0, column 23, a guard column
                // if the width is 20. Rows above the band come out negative.
                const auto row = static_cast<std::int32_t>(i / static_cast<std::size_t>(stride)) - kGuardRows;
                const auto x = static_cast<std::int32_t>(i % static_cast<std::size_t>(stride));
                const bool inside = row >= 0 && row < rows && x < band.width;
                if (!inside && memory[k][i] != kGuard) return false;
            }
        return true;
    }
    // Compares only the band's values, using this buffer's rows and width, so `other` must cover
    // the same band.
    bool SameValues(BandBuffer& other) {
        for (int k = 0; k < 3; ++k)
            for (std::int32_t r = 0; r < rows; ++r)
                for (std::int32_t x = 0; x < band.width; ++x)
                    if (At(k, r, x) != other.At(k, r, x)) return false;
        return true;
    }

    static constexpr std::int32_t kGuardRows = 3;
    std::int32_t stride;
    std::int32_t rows;
    std::vector<std::int16_t> memory[3];
    // Its plane pointers lead into `memory`. A copied BandBuffer would still point at the
    // original's planes, so pass it by reference.
    WaveletCoder::Band band{};
};

struct Size {
    std::int32_t width, height;
};

std::vector<Size> Sizes() {
    std::vector<Size> sizes = {{1, 1}, {7, 9}, {16, 16}, {17, 33}, {100, 16}, {1, 200}, {200, 1}, {2, 3}, {517, 389}};
    // From 32 x 47 to 47 x 32: width and height each take every remainder modulo 16.
    for (int r = 0; r < 16; ++r) sizes.push_back({32 + r, 47 - r});
    return sizes;
}

// Encodes `source`'s band and decodes it into a fresh buffer of the same band.
void ExpectRoundTrip(BandBuffer& source, const char* what) {
    std::vector<std::uint8_t> segment = {0xEE};  // Encode appends
    WaveletCoder::Encode(source.band, segment);
    BandBuffer decoded(source.band.width, source.band.height, source.band.rowBegin, source.band.rowEnd);
    // Skips the byte that was there before, so this succeeds only if the segment begins after it.
    const Status status = WaveletCoder::Decode(segment.data() + 1, segment.size() - 1, decoded.band);
    ASSERT_TRUE(status.Ok()) << what << ": " << status.Message();
    EXPECT_TRUE(decoded.SameValues(source)) << what;
    EXPECT_TRUE(decoded.GuardsIntact()) << what;
    // Covers whatever filled the source as well as the encoder.
    EXPECT_TRUE(source.GuardsIntact()) << what;
}

// The values of a photograph-like picture through the hooks, bands of 16 and 48 rows
// (so bands start mid-picture and the last one is short), at qualities from 1 to 100.
TEST(WaveletCoder, RoundTripsTheCodecsValues) {
    for (const Size size : Sizes()) {
        TestPicture picture(size.width, size.height);
        picture.FillPattern(static_cast<std::uint32_t>(size.width + 7 * size.height));
        for (const std::int32_t quality : {1, 30, 50, 90, 100}) {
            for (const std::int32_t bandRows : {16, 48}) {
                // A height of 40 gives rows 0..16, 16..32 and 32..40 with bands of 16, and a
                // single band 0..40 with bands of 48.
                for (std::int32_t y = 0; y < size.height; y += bandRows) {
                    BandBuffer source(size.width, size.height, y, std::min(size.height, y + bandRows));
                    WaveletTiles::Coefficients(picture.Buffer(), CodecRun::ThresholdForQuality(quality), y,
                                               source.band.rowEnd, source.band.planes, source.stride);
                    ExpectRoundTrip(source, (std::to_string(size.width) + "x" + std::to_string(size.height) + " q" +
                                             std::to_string(quality) + " rows " + std::to_string(y))
                                                .c_str());
                }
            }
        }
    }
}

// Anything the planes can hold: the extremes everywhere, checkerboards of them, and
// random values over the whole range, which no picture gives.
TEST(WaveletCoder, RoundTripsExtremeValues) {
    const Size sizes[] = {{1, 1}, {19, 21}, {64, 32}, {33, 50}};
    std::mt19937 random(3);
    for (const Size size : sizes) {
        for (int fill = 0; fill < 5; ++fill) {
            // Pictures higher than 16 rows use a band that starts at row 16, so a height of 21
            // leaves 5 rows.
            const std::int32_t rowBegin = size.height > 16 ? 16 : 0;
            BandBuffer source(size.width, size.height, rowBegin, size.height);
            for (int k = 0; k < 3; ++k)
                for (std::int32_t r = 0; r < source.rows; ++r)
                    for (std::int32_t x = 0; x < size.width; ++x) {
                        // Fill 2 uses the same checkerboard in all planes. Fill 3 shifts it by the
                        // plane number, so plane 1 is the opposite of planes 0 and 2.
                        const bool odd = (x + r + (fill == 3 ? k : 0)) % 2 != 0;
                        // Fill 0 keeps this value everywhere.
                        std::int32_t v = WaveletCoder::kMinValue;
                        if (fill == 1) v = WaveletCoder::kMaxValue;
                        if (fill == 2 || fill == 3) v = odd ? WaveletCoder::kMaxValue : WaveletCoder::kMinValue;
                        // The + 1 in the modulus lets kMaxValue itself come up.
                        if (fill == 4)
                            v = WaveletCoder::kMinValue +
                                static_cast<std::int32_t>(random() % (WaveletCoder::kMaxValue - WaveletCoder::kMinValue + 1));
                        source.At(k, r, x) = static_cast<std::int16_t>(v);
                    }
            ExpectRoundTrip(source, ("fill " + std::to_string(fill)).c_str());
        }
    }
}

// Cut and damaged segments: never a crash nor a write outside the band; a segment cut
// to half its length is reported.
TEST(WaveletCoder, DamagedSegmentsAreSafe) {
    TestPicture picture(45, 40);
    picture.FillPattern(11);
    for (const std::int32_t quality : {50, 100}) {
        // Rows 16 to 40 start inside the picture and end at its last row, 24 rows that are no
        // multiple of 16.
        BandBuffer source(45, 40, 16, 40);
        WaveletTiles::Coefficients(picture.Buffer(), CodecRun::ThresholdForQuality(quality), 16, 40,
                                   source.band.planes, source.stride);
        std::vector<std::uint8_t> segment;
        WaveletCoder::Encode(source.band, segment);
        ASSERT_GT(segment.size(), 100u);
        // Tries every length up to 8, then growing steps: 10, 12, 14, 16, 19 and so on.
        for (std::size_t size = 0; size < segment.size(); size += 1 + size / 8) {
            BandBuffer decoded(45, 40, 16, 40);
            // A copy of just the cut bytes, so the rest of the segment doesn't follow them in
            // memory.
            const std::vector<std::uint8_t> cut(segment.begin(), segment.begin() + static_cast<std::ptrdiff_t>(size));
            const Status status = WaveletCoder::Decode(cut.data(), cut.size(), decoded.band);
            EXPECT_TRUE(decoded.GuardsIntact()) << size;
            // Longer cuts may return either status here; only their guards are checked.
            if (size <= segment.size() / 2) {
                EXPECT_FALSE(status.Ok()) << size;
                EXPECT_TRUE(status.Message() == "segment ends early" || status.Message() == "value out of range")
                    << status.Message();
            }
        }
        std::mt19937 random(5);
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<std::uint8_t> damaged = segment;
            // One to three flips by turns. Two may hit the same bit and cancel out.
            for (int flips = 1 + trial % 3; flips > 0; --flips)
                damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            // The status is dropped because changed bits can still decode to values in range.
            BandBuffer decoded(45, 40, 16, 40);
            (void)WaveletCoder::Decode(damaged.data(), damaged.size(), decoded.band);
            EXPECT_TRUE(decoded.GuardsIntact()) << trial;
        }
        // Random bytes of any length, and none at all.
        for (std::size_t size : {0u, 1u, 7u, 300u}) {
            // For size 0 the vector's data() may be null.
            std::vector<std::uint8_t> noise(size);
            for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
            BandBuffer decoded(45, 40, 16, 40);
            (void)WaveletCoder::Decode(noise.data(), noise.size(), decoded.band);
            EXPECT_TRUE(decoded.GuardsIntact()) << size;
        }
    }
}

// A band must start at a multiple of 16, hold at least one row, lie within the picture's 40 rows
// and end at a multiple of 16 or at the last row. The cases break these in turn: a start at 8, no
// rows, an end at 30, an end past 40 and a negative start.
TEST(WaveletCoder, RejectsBandsOutsideThePicture) {
    BandBuffer buffer(20, 40, 16, 32);
    const std::uint8_t bytes[8] = {};
    // The copy keeps pointing at the planes of `buffer`, which have room for 16 rows, so the final
    // guard check shows writes beyond them.
    WaveletCoder::Band band = buffer.band;
    const struct {
        std::int32_t rowBegin, rowEnd;
    } cases[] = {{8, 24}, {16, 16}, {16, 30}, {32, 48}, {-16, 16}};
    for (const auto c : cases) {
        band.rowBegin = c.rowBegin;
        band.rowEnd = c.rowEnd;
        const Status status = WaveletCoder::Decode(bytes, sizeof bytes, band);
        EXPECT_FALSE(status.Ok()) << c.rowBegin << ".." << c.rowEnd;
    }
    EXPECT_TRUE(buffer.GuardsIntact());
}

}  // namespace
