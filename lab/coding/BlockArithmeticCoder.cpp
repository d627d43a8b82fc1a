#include "lab/coding/BlockArithmeticCoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <type_traits>

#include "lab/coding/ArithmeticDecoder.h"
#include "lab/coding/ArithmeticEncoder.h"
#include "lab/coding/BitContext.h"

namespace {

// Natural index of the value at each zigzag position.
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A magnitude's category is its bit length: 1..15 for an AC value, 1..16 for a DC
// difference (two values of [-32767, 32767] differ by at most 65534).
constexpr int kAcCategories = 15;
constexpr int kDcCategories = 16;
constexpr int kDcLimit = 32767;

int Category(std::uint32_t magnitude) { return static_cast<int>(std::bit_width(magnitude)); }

// The number of nonzero AC values of a plane (0..63) is coded by its category (bit
// length, 0..6) in unary and the bits below its leading one, in the context of the
// count the blocks above and to the left predict, by bucket (0 when there is
// neither; buckets start at 0, 1, 2, 3, 4, 5, 7, 9, 12, 16, 22, 30 and 41).
constexpr int kCountBuckets = 14;
constexpr auto kCountBucket = [] {
    std::array<std::uint8_t, 64> bucket{};
    constexpr int kFirst[kCountBuckets - 1] = {0, 1, 2, 3, 4, 5, 7, 9, 12, 16, 22, 30, 41};
    for (int n = 0, b = 0; n < 64; ++n) {
        while (b + 1 < kCountBuckets - 1 && n >= kFirst[b + 1]) ++b;
        bucket[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(b + 1);
    }
    return bucket;
}();

// Each position's zero-or-not decision sees how many nonzero values are still to come,
// by bucket (starting at 1, 2, 3, 4, 5, 6, 8, 11, 16 and 24).
constexpr int kRemainingBuckets = 10;
constexpr auto kRemainingBucket = [] {
    std::array<std::uint8_t, 64> bucket{};
    constexpr int kFirst[kRemainingBuckets] = {1, 2, 3, 4, 5, 6, 8, 11, 16, 24};
    for (int n = 1, b = 0; n < 64; ++n) {
        while (b + 1 < kRemainingBuckets && n >= kFirst[b + 1]) ++b;
        bucket[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(b);
    }
    return bucket;
}();

// Zigzag positions grouped by frequency for the magnitude contexts.
constexpr int kFrequencyBands = 6;
constexpr int FrequencyBand(int k) { return k < 3 ? 0 : k < 6 ? 1 : k < 10 ? 2 : k < 15 ? 3 : k < 28 ? 4 : 5; }

// The category of the neighbours' mean magnitude at the same position, capped.
constexpr int kNeighbourBuckets = 8;
// The nonzero values still to come, as 1, 2-3, 4-7 and 8 or more, for the magnitudes.
constexpr int kComingBuckets = 4;
constexpr int ComingBucket(int coming) { return coming < 1 ? 0 : coming < 3 ? 1 : coming < 8 ? 2 : 3; }

// The DC difference's contexts. Its size: the category (capped at 7) of the difference
// the neighbours predict (the median of left, above and left + above - above-left, or
// above alone in the first column, less the previous DC), or in a band's first row,
// where there is no block above, 8 + the previous difference's category (capped at 6);
// and the block's own nonzero count (0, 1-2, 3-5, 6-10, 11 and more), coded before
// its DC. Its sign: the predicted difference's sign and category (capped at 3), or
// one state without a block above.
constexpr int kDcSizeStates = 15;
constexpr int kDcConditions = kDcSizeStates * 5;
constexpr int kDcSignStates = 8;

// The contexts of one plane kind: Y, or Cr and Cb together. Cb's count contexts also
// see Cr's count in the same block (index 1..3 for 0, 1-2, 3 or more; Y and Cr use 0).
struct PlaneModel {
    BitContext countCategory[4][kCountBuckets][6];
    BitContext countFirst[4][kCountBuckets][7];
    BitContext countBits[7][6];
    // [still to come][zigzag position][how many of the neighbours are nonzero there]
    BitContext zero[kRemainingBuckets][64][3];
    BitContext acCategory[kComingBuckets][kFrequencyBands][kNeighbourBuckets][kAcCategories - 1];
    BitContext acMantissa[kFrequencyBands][kAcCategories + 1];
    BitContext dcNonzero[kDcConditions];
    BitContext dcSign[kDcSignStates];
    BitContext dcCategory[kDcConditions][kDcCategories - 1];
    BitContext dcMantissa[kDcCategories + 1];
};

// The encoder and the decoder walk the same decisions; a side codes a known bit or
// decodes one, and returns it.
class EncoderSide {
public:
    static constexpr bool kDecoding = false;
    explicit EncoderSide(std::vector<std::uint8_t>& out) : m_coder(out) {}
    int Bit(int bit, BitContext& context) {
        m_coder.Encode(bit, context);
        return bit;
    }
    std::uint32_t Equal(std::uint32_t bits, int count) {
        m_coder.EncodeEqual(bits, count);
        return bits;
    }
    void Finish() { m_coder.Finish(); }

private:
    ArithmeticEncoder m_coder;
};

class DecoderSide {
public:
    static constexpr bool kDecoding = true;
    DecoderSide(const std::uint8_t* data, std::size_t size) : m_coder(data, size) {}
    int Bit(int, BitContext& context) { return m_coder.Decode(context); }
    std::uint32_t Equal(std::uint32_t, int count) { return m_coder.DecodeEqual(count); }
    bool Overrun() const { return m_coder.Overrun(); }

private:
    ArithmeticDecoder m_coder;
};

// A magnitude of at least 1: its category in unary ("above 1?", "above 2?", ... with
// one context each, up to `categories`), the bit below the leading one in the
// category's context, the lower bits at one half each.
template <class Side>
std::uint32_t CodeMagnitude(Side& side, std::uint32_t magnitude, int categories, BitContext* category,
                            BitContext* mantissa) {
    const int known = Side::kDecoding ? 0 : Category(magnitude);
    int c = 1;
    while (c < categories && side.Bit(known > c, category[c - 1]) != 0) ++c;
    if (c == 1) return 1;
    std::uint32_t value = 2u | static_cast<std::uint32_t>(side.Bit(static_cast<int>((magnitude >> (c - 2)) & 1u), mantissa[c]));
    const int rest = c - 2;
    return (value << rest) | side.Equal(magnitude & ((1u << rest) - 1u), rest);
}

template <class Side>
class BandCoder {
public:
    using Value = std::conditional_t<Side::kDecoding, std::int16_t, const std::int16_t>;

    BandCoder(Side& side, Value* values, std::size_t blocks, std::int32_t blocksPerRow)
        : m_side(side),
          m_values(values),
          m_blocks(blocks),
          m_perRow(blocksPerRow > 0 ? static_cast<std::size_t>(blocksPerRow) : std::max<std::size_t>(blocks, 1)),
          m_counts(blocks * 3),
          m_models(std::make_unique<PlaneModel[]>(2)) {}

    // False when a decoded DC leaves the range or the segment ends early.
    bool Run() {
        std::size_t column = 0;
        for (std::size_t b = 0; b < m_blocks; ++b) {
            if constexpr (Side::kDecoding) std::fill_n(m_values + b * kStep, kStep, std::int16_t{0});
            const bool above = b >= m_perRow;
            const bool left = column > 0;
            for (int plane = 0; plane < 3; ++plane)
                if (!Plane(b, plane, above, left)) return false;
            if constexpr (Side::kDecoding)
                if (m_side.Overrun()) return false;
            if (++column == m_perRow) column = 0;
        }
        return true;
    }

private:
    static constexpr std::size_t kStep = BlockArithmeticCoder::kBlockValues;

    static int Magnitude(int value) { return value < 0 ? -value : value; }

    // Codes plane `plane` of block b; false when its DC leaves the range.
    bool Plane(std::size_t b, int plane, bool hasAbove, bool hasLeft) {
        Value* v = m_values + b * kStep + static_cast<std::size_t>(plane) * 64;
        const Value* above = hasAbove ? v - m_perRow * kStep : nullptr;
        const Value* left = hasLeft ? v - kStep : nullptr;
        PlaneModel& m = m_models[plane == 0 ? 0 : 1];
        const auto p = static_cast<std::size_t>(plane);

        // The count of nonzero AC values.
        int countBucket = 0;
        if (above != nullptr || left != nullptr) {
            const int a = above != nullptr ? m_counts[(b - m_perRow) * 3 + p] : -1;
            const int l = left != nullptr ? m_counts[(b - 1) * 3 + p] : -1;
            countBucket = kCountBucket[static_cast<std::size_t>(a < 0 ? l : l < 0 ? a : (a + l + 1) >> 1)];
        }
        int sibling = 0;
        if (plane == 2) {
            const int cr = m_counts[b * 3 + 1];
            sibling = cr == 0 ? 1 : cr < 3 ? 2 : 3;
        }
        int count = 0;
        if constexpr (!Side::kDecoding)
            for (int i = 1; i < 64; ++i) count += v[i] != 0;
        {
            const int known = Category(static_cast<std::uint32_t>(count));
            int c = 0;
            while (c < 6 && m_side.Bit(known > c, m.countCategory[sibling][countBucket][c]) != 0) ++c;
            int n = c == 0 ? 0 : 1;
            for (int i = c - 2; i >= 0; --i) {
                BitContext& context = i == c - 2 ? m.countFirst[sibling][countBucket][c] : m.countBits[c][i];
                n = 2 * n + m_side.Bit((count >> i) & 1, context);
            }
            count = n;
        }
        m_counts[b * 3 + p] = static_cast<std::uint8_t>(count);

        // The AC values up to the last nonzero one. Where as many positions are left as
        // values to come, every one is nonzero and its flag is not coded; the count
        // never exceeds the positions, so the walk ends by position 63.
        int remaining = count;
        for (int k = 1; remaining > 0; ++k) {
            const int at = kZigzag[k];
            const int a = above != nullptr ? above[at] : 0;
            const int l = left != nullptr ? left[at] : 0;
            if (remaining < 64 - k) {
                const int near = above == nullptr  ? 2 * (l != 0)
                                 : left == nullptr ? 2 * (a != 0)
                                                   : (a != 0) + (l != 0);
                BitContext& context = m.zero[kRemainingBucket[static_cast<std::size_t>(remaining)]][k][near];
                if (m_side.Bit(Side::kDecoding ? 0 : v[at] != 0, context) == 0) continue;
            }
            --remaining;
            const int ma = Magnitude(a);
            const int ml = Magnitude(l);
            const int mean = above == nullptr ? ml : left == nullptr ? ma : (ma + ml + 1) >> 1;
            const int near = std::min(Category(static_cast<std::uint32_t>(mean)), kNeighbourBuckets - 1);
            const int band = FrequencyBand(k);
            const int value = Side::kDecoding ? 0 : v[at];
            const auto magnitude =
                static_cast<int>(CodeMagnitude(m_side, static_cast<std::uint32_t>(Magnitude(value)), kAcCategories,
                                               m.acCategory[ComingBucket(remaining)][band][near], m.acMantissa[band]));
            const std::uint32_t negative = m_side.Equal(value < 0 ? 1u : 0u, 1);
            if constexpr (Side::kDecoding) v[at] = static_cast<std::int16_t>(negative != 0 ? -magnitude : magnitude);
        }

        // The DC difference.
        const int activity = count == 0 ? 0 : count < 3 ? 1 : count < 6 ? 2 : count < 11 ? 3 : 4;
        int sizeState = kDcSizeStates - 7 + std::min(m_dcCategory[plane], 6);
        int signState = kDcSignStates - 1;
        if (above != nullptr) {
            int predicted = above[0];
            if (left != nullptr) {
                const int a = above[0];
                const int l = left[0];
                const int al = (above - kStep)[0];
                predicted = al >= std::max(a, l) ? std::min(a, l) : al <= std::min(a, l) ? std::max(a, l) : a + l - al;
            }
            const int expected = predicted - m_dc[plane];
            const int c = Category(static_cast<std::uint32_t>(Magnitude(expected)));
            sizeState = std::min(c, 7);
            signState = expected == 0 ? 0 : 1 + 2 * (std::min(c, 3) - 1) + (expected < 0 ? 1 : 0);
        }
        const int condition = sizeState * 5 + activity;
        const int difference = Side::kDecoding ? 0 : v[0] - m_dc[plane];
        int decoded = 0;
        if (m_side.Bit(difference != 0, m.dcNonzero[condition]) != 0) {
            const int negative = m_side.Bit(difference < 0, m.dcSign[signState]);
            const auto magnitude =
                static_cast<int>(CodeMagnitude(m_side, static_cast<std::uint32_t>(Magnitude(difference)),
                                               kDcCategories, m.dcCategory[condition], m.dcMantissa));
            decoded = negative != 0 ? -magnitude : magnitude;
        }
        const int dc = m_dc[plane] + decoded;
        if constexpr (Side::kDecoding) {
            if (dc < -kDcLimit || dc > kDcLimit) return false;
            v[0] = static_cast<std::int16_t>(dc);
        }
        m_dc[plane] = dc;
        m_dcCategory[plane] = Category(static_cast<std::uint32_t>(Magnitude(decoded)));
        return true;
    }

    Side& m_side;
    Value* m_values;
    std::size_t m_blocks;
    std::size_t m_perRow;
    std::vector<std::uint8_t> m_counts;  // each coded block's nonzero AC count per plane
    std::unique_ptr<PlaneModel[]> m_models;  // Y, and Cr and Cb together
    int m_dc[3] = {0, 0, 0};
    int m_dcCategory[3] = {0, 0, 0};
};

}  // namespace

void BlockArithmeticCoder::Encode(const std::int16_t* coefficients, std::size_t blocks, std::int32_t blocksPerRow,
                                  std::vector<std::uint8_t>& out) {
    EncoderSide side(out);
    BandCoder<EncoderSide>(side, coefficients, blocks, blocksPerRow).Run();
    side.Finish();
}

Status BlockArithmeticCoder::Decode(const std::uint8_t* data, std::size_t size, std::int16_t* out, std::size_t blocks,
                                    std::int32_t blocksPerRow) {
    DecoderSide side(data, size);
    if (!BandCoder<DecoderSide>(side, out, blocks, blocksPerRow).Run())
        return Status::Error(side.Overrun() ? "segment ends early" : "coefficient out of range");
    return {};
}
