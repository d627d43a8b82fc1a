#include "lab/coding/BlockArithmeticCoder.h"

#include <algorithm>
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

// The number of nonzero AC values of a plane (0..63) is coded as 6 bits, highest first,
// each in the context of the bits before it (a node of the binary tree) and of the
// count the blocks above and to the left predict: bucket 0 when there is neither.
constexpr int kCountBuckets = 14;
int CountBucket(int predicted) {
    static constexpr int kFirst[kCountBuckets - 1] = {0, 1, 2, 3, 4, 5, 7, 9, 12, 16, 22, 30, 41};
    int bucket = 1;
    while (bucket < kCountBuckets - 1 && predicted >= kFirst[bucket]) ++bucket;
    return bucket;
}

// Each position's zero-or-not decision sees how many nonzero values are still to come.
constexpr int kRemainingBuckets = 10;
int RemainingBucket(int remaining) {
    static constexpr int kFirst[kRemainingBuckets] = {1, 2, 3, 4, 5, 6, 8, 11, 16, 24};
    int bucket = 0;
    while (bucket < kRemainingBuckets - 1 && remaining >= kFirst[bucket + 1]) ++bucket;
    return bucket;
}

// Zigzag positions grouped by frequency for the magnitude contexts.
constexpr int kFrequencyBands = 6;
constexpr int FrequencyBand(int k) { return k < 3 ? 0 : k < 6 ? 1 : k < 10 ? 2 : k < 15 ? 3 : k < 28 ? 4 : 5; }

// The category of the neighbours' mean magnitude at the same position, capped.
constexpr int kNeighbourBuckets = 8;

// DC contexts: the previous difference's category (capped at 6) and the block's own
// nonzero count (0, 1-2, 3-5, 6-10, 11 and more), which is coded before its DC.
constexpr int kDcConditions = 7 * 5;

struct PlaneModel {
    BitContext count[kCountBuckets][64];
    // [remaining][position][how many of the neighbours are nonzero there, 0..2]
    BitContext zero[kRemainingBuckets][64][3];
    BitContext acCategory[kFrequencyBands][kNeighbourBuckets][kAcCategories - 1];
    BitContext acMantissa[kFrequencyBands][kAcCategories + 1];
    BitContext dcNonzero[kDcConditions];
    BitContext dcSign[kDcConditions];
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
            Value* block = m_values + b * BlockArithmeticCoder::kBlockValues;
            if constexpr (Side::kDecoding) std::fill(block, block + BlockArithmeticCoder::kBlockValues, 0);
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
    bool Plane(std::size_t b, int plane, bool hasAbove, bool hasLeft) {
        Value* v = m_values + b * BlockArithmeticCoder::kBlockValues + static_cast<std::size_t>(plane) * 64;
        const Value* above = hasAbove ? v - m_perRow * BlockArithmeticCoder::kBlockValues : nullptr;
        const Value* left = hasLeft ? v - BlockArithmeticCoder::kBlockValues : nullptr;
        PlaneModel& m = m_models[plane == 0 ? 0 : 1];

        int countBucket = 0;
        if (above != nullptr || left != nullptr) {
            const int a = above != nullptr ? m_counts[(b - m_perRow) * 3 + static_cast<std::size_t>(plane)] : -1;
            const int l = left != nullptr ? m_counts[(b - 1) * 3 + static_cast<std::size_t>(plane)] : -1;
            countBucket = CountBucket(a < 0 ? l : l < 0 ? a : (a + l + 1) >> 1);
        }
        int count = 0;
        if constexpr (!Side::kDecoding)
            for (int k = 1; k < 64; ++k) count += v[kZigzag[k]] != 0;
        int node = 1;
        for (int i = 5; i >= 0; --i) node = 2 * node + m_side.Bit((count >> i) & 1, m.count[countBucket][node]);
        count = node - 64;
        m_counts[b * 3 + static_cast<std::size_t>(plane)] = static_cast<std::uint8_t>(count);

        int remaining = count;
        for (int k = 1; remaining > 0; ++k) {
            const int at = kZigzag[k];
            const int a = above != nullptr ? above[at] : 0;
            const int l = left != nullptr ? left[at] : 0;
            if (remaining < 64 - k) {
                const int near = above == nullptr ? 2 * (l != 0) : left == nullptr ? 2 * (a != 0) : (a != 0) + (l != 0);
                if (m_side.Bit(Side::kDecoding ? 0 : v[at] != 0, m.zero[RemainingBucket(remaining)][k][near]) == 0)
                    continue;
            }
            --remaining;
            const std::uint32_t ma = static_cast<std::uint32_t>(a < 0 ? -a : a);
            const std::uint32_t ml = static_cast<std::uint32_t>(l < 0 ? -l : l);
            const std::uint32_t mean = above == nullptr ? ml : left == nullptr ? ma : (ma + ml + 1) >> 1;
            const int band = FrequencyBand(k);
            const int near = std::min(Category(mean), kNeighbourBuckets - 1);
            const int value = Side::kDecoding ? 0 : v[at];
            const std::uint32_t magnitude =
                CodeMagnitude(m_side, static_cast<std::uint32_t>(value < 0 ? -value : value), kAcCategories,
                              m.acCategory[band][near], m.acMantissa[band]);
            const std::uint32_t negative = m_side.Equal(value < 0 ? 1u : 0u, 1);
            if constexpr (Side::kDecoding) {
                const int decoded = static_cast<int>(magnitude);
                v[at] = static_cast<std::int16_t>(negative != 0 ? -decoded : decoded);
            }
        }

        const int activity = count == 0 ? 0 : count < 3 ? 1 : count < 6 ? 2 : count < 11 ? 3 : 4;
        const int condition = std::min(m_dcCategory[plane], 6) * 5 + activity;
        const int difference = Side::kDecoding ? 0 : v[0] - m_dc[plane];
        int decoded = 0;
        if (m_side.Bit(difference != 0, m.dcNonzero[condition]) != 0) {
            const int negative = m_side.Bit(difference < 0, m.dcSign[condition]);
            const auto magnitude = static_cast<int>(
                CodeMagnitude(m_side, static_cast<std::uint32_t>(difference < 0 ? -difference : difference),
                              kDcCategories, m.dcCategory[condition], m.dcMantissa));
            decoded = negative != 0 ? -magnitude : magnitude;
        }
        const int dc = m_dc[plane] + decoded;
        if constexpr (Side::kDecoding) {
            if (dc < -kDcLimit || dc > kDcLimit) return false;
            v[0] = static_cast<std::int16_t>(dc);
        }
        m_dc[plane] = dc;
        m_dcCategory[plane] = Category(static_cast<std::uint32_t>(decoded < 0 ? -decoded : decoded));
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
