#include "lab/coding/BlockHuffmanCoder.h"

#include <algorithm>
#include <array>
#include <bit>

#include "lab/coding/BitReader.h"
#include "lab/coding/BitWriter.h"

namespace {

// Zigzag position -> natural index 8u + v.
constexpr std::array<std::uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,   //
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,  //
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,  //
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// kZigzagBits[i][m]: bit z set for each zigzag position z of a natural index 8i + j
// with bit j of m set. Eight look-ups turn a plane's mask of nonzero values in natural
// order into the same mask in zigzag order.
using MaskTables = std::array<std::array<std::uint64_t, 256>, 8>;

constexpr MaskTables MakeMaskTables() {
    std::array<int, 64> position{};
    for (int z = 0; z < 64; ++z) position[kZigzag[static_cast<std::size_t>(z)]] = z;
    MaskTables t{};
    for (int i = 0; i < 8; ++i)
        for (int m = 0; m < 256; ++m) {
            std::uint64_t bits = 0;
            for (int j = 0; j < 8; ++j)
                if ((m >> j & 1) != 0) bits |= std::uint64_t{1} << position[static_cast<std::size_t>(8 * i + j)];
            t[static_cast<std::size_t>(i)][static_cast<std::size_t>(m)] = bits;
        }
    return t;
}

constexpr MaskTables kZigzagBits = MakeMaskTables();

// Bit z set where the plane's coefficient at zigzag position z is nonzero.
inline std::uint64_t ZigzagMask(const std::int16_t* plane) {
    // Four values at a time in a 64-bit word: a lane's top bit ends up set when the
    // lane is nonzero (its low 15 bits plus 0x7FFF carry into the top bit unless all
    // are 0; the top bit itself is ORed in), and one multiplication gathers the four
    // top bits into bits 48..51, each partial product landing on a bit of its own.
    constexpr std::uint64_t kLow = 0x7FFF7FFF7FFF7FFFu;
    constexpr std::uint64_t kGather = (std::uint64_t{1} << 48) | (std::uint64_t{1} << 33) |
                                      (std::uint64_t{1} << 18) | (std::uint64_t{1} << 3);
    std::uint64_t natural = 0;
    for (int w = 0; w < 16; ++w) {
        const std::int16_t* v = plane + 4 * w;
        const std::uint64_t word = static_cast<std::uint64_t>(static_cast<std::uint16_t>(v[0])) |
                                   static_cast<std::uint64_t>(static_cast<std::uint16_t>(v[1])) << 16 |
                                   static_cast<std::uint64_t>(static_cast<std::uint16_t>(v[2])) << 32 |
                                   static_cast<std::uint64_t>(static_cast<std::uint16_t>(v[3])) << 48;
        const std::uint64_t top = (((word & kLow) + kLow) | word) & ~kLow;
        natural |= (((top >> 15) * kGather) >> 48) << (4 * w);
    }
    std::uint64_t mask = 0;
    for (int i = 0; i < 8; ++i) mask |= kZigzagBits[static_cast<std::size_t>(i)][(natural >> (8 * i)) & 0xFFu];
    return mask;
}

inline unsigned Magnitude(int v) { return static_cast<unsigned>(v < 0 ? -v : v); }

// The category of a value: the bits of its magnitude (0 for 0).
inline int Category(unsigned magnitude) { return std::bit_width(magnitude); }

// The `category` extra bits of a value: itself when positive, the low bits of
// value - 1 when negative.
inline std::uint32_t ExtraBits(int v, int category) {
    return static_cast<std::uint32_t>(v + (v >> 31)) & ((1u << category) - 1u);
}

// The value of `category` extra bits: the top bit clear means a negative value,
// bits - (2^category - 1).
inline int ExtendValue(std::uint32_t bits, int category) {
    const int v = static_cast<int>(bits);
    return v < (1 << (category - 1)) ? v - (1 << category) + 1 : v;
}

constexpr int kEndOfBlock = 0x00;
constexpr int kZeroRun = 0xF0;

void CountPlane(const std::int16_t* plane, int& prediction, std::uint64_t* dc, std::uint64_t* ac,
                std::uint32_t& magnitudes) {
    const int first = plane[0];
    ++dc[Category(Magnitude(first - prediction))];
    prediction = first;
    magnitudes |= Magnitude(first);
    std::uint64_t mask = ZigzagMask(plane) & ~std::uint64_t{1};
    int last = 0;
    while (mask != 0) {
        const int z = std::countr_zero(mask);
        mask &= mask - 1;
        int run = z - last - 1;
        last = z;
        ac[kZeroRun] += static_cast<unsigned>(run >> 4);
        run &= 15;
        const unsigned magnitude = Magnitude(plane[kZigzag[static_cast<std::size_t>(z)]]);
        magnitudes |= magnitude;
        ++ac[(run << 4) + Category(magnitude)];
    }
    if (last != 63) ++ac[kEndOfBlock];
}

void EncodePlane(const std::int16_t* plane, int& prediction, const HuffmanCode& dc, const HuffmanCode& ac,
                 BitWriter& writer) {
    const int first = plane[0];
    const int difference = first - prediction;
    prediction = first;
    const int dcCategory = Category(Magnitude(difference));
    writer.Put(dc.Code(dcCategory) << dcCategory | ExtraBits(difference, dcCategory), dc.Length(dcCategory) + dcCategory);
    std::uint64_t mask = ZigzagMask(plane) & ~std::uint64_t{1};
    int last = 0;
    while (mask != 0) {
        const int z = std::countr_zero(mask);
        mask &= mask - 1;
        int run = z - last - 1;
        last = z;
        for (; run >= 16; run -= 16) writer.Put(ac.Code(kZeroRun), ac.Length(kZeroRun));
        const int v = plane[kZigzag[static_cast<std::size_t>(z)]];
        const int category = Category(Magnitude(v));
        const int symbol = (run << 4) + category;
        writer.Put(ac.Code(symbol) << category | ExtraBits(v, category), ac.Length(symbol) + category);
    }
    if (last != 63) writer.Put(ac.Code(kEndOfBlock), ac.Length(kEndOfBlock));
}

// One plane of a block into `plane` (already zeroed). Returns the failure's message,
// or nullptr.
const char* DecodePlane(BitReader& reader, int& prediction, const HuffmanCode& dc, const HuffmanCode& ac,
                        std::int16_t* plane) {
    const int dcCategory = dc.Decode(reader);
    if (dcCategory < 0) return "Huffman code not in table";
    // The alphabets (ReadTables) keep categories within kMaxDcCategory and
    // kMaxAcCategory, so AC values are in range by their category alone.
    const int value = prediction + (dcCategory == 0 ? 0 : ExtendValue(reader.Read(dcCategory), dcCategory));
    if (value > BlockHuffmanCoder::kMaxCoefficient || value < -BlockHuffmanCoder::kMaxCoefficient)
        return "coefficient out of range";
    prediction = value;
    plane[0] = static_cast<std::int16_t>(value);
    for (int z = 1; z < 64;) {
        const int symbol = ac.Decode(reader);
        if (symbol < 0) return "Huffman code not in table";
        const int category = symbol & 15;
        z += symbol >> 4;
        if (category == 0) {
            if (symbol == kEndOfBlock) break;
            // A run of 16 zeros, always followed by a value of the same block.
            z += 1;
            if (z > 63) return "run past the end of a block";
            continue;
        }
        if (z > 63) return "run past the end of a block";
        plane[kZigzag[static_cast<std::size_t>(z)]] = static_cast<std::int16_t>(ExtendValue(reader.Read(category), category));
        ++z;
    }
    return nullptr;
}

std::bitset<256> DcAlphabet() {
    std::bitset<256> a;
    for (int c = 0; c <= BlockHuffmanCoder::kMaxDcCategory; ++c) a.set(static_cast<std::size_t>(c));
    return a;
}

std::bitset<256> AcAlphabet() {
    std::bitset<256> a;
    a.set(kEndOfBlock);
    a.set(kZeroRun);
    for (int run = 0; run < 16; ++run)
        for (int c = 1; c <= BlockHuffmanCoder::kMaxAcCategory; ++c) a.set(static_cast<std::size_t>(run << 4 | c));
    return a;
}

}  // namespace

BlockHuffmanCoder::Counts& BlockHuffmanCoder::Counts::operator+=(const Counts& other) {
    for (int t = 0; t < 2; ++t) {
        for (int s = 0; s < 17; ++s) dc[t][s] += other.dc[t][s];
        for (int s = 0; s < 257; ++s) ac[t][s] += other.ac[t][s];
    }
    magnitudes |= other.magnitudes;
    return *this;
}

void BlockHuffmanCoder::Count(const std::int16_t* coefficients, std::size_t blocks, Counts& counts) {
    int prediction[3] = {0, 0, 0};
    std::uint32_t magnitudes = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::int16_t* block = coefficients + b * kBlockValues;
        for (int p = 0; p < 3; ++p) {
            const int t = p == 0 ? 0 : 1;
            CountPlane(block + 64 * p, prediction[p], counts.dc[t], counts.ac[t], magnitudes);
        }
    }
    counts.magnitudes |= magnitudes;
}

BlockHuffmanCoder::Tables BlockHuffmanCoder::Build(const Counts& counts) {
    Tables tables;
    for (int t = 0; t < 2; ++t) {
        std::uint64_t dc[256] = {};
        std::uint64_t ac[256] = {};
        std::copy(counts.dc[t], counts.dc[t] + kMaxDcCategory + 1, dc);
        const std::bitset<256> acAlphabet = AcAlphabet();
        for (int s = 0; s < 256; ++s)
            if (acAlphabet.test(static_cast<std::size_t>(s))) ac[s] = counts.ac[t][s];
        tables.dc[t] = HuffmanCode::FromCounts(dc);
        tables.ac[t] = HuffmanCode::FromCounts(ac);
    }
    return tables;
}

void BlockHuffmanCoder::WriteTables(const Tables& tables, std::vector<std::uint8_t>& out) {
    for (int t = 0; t < 2; ++t) {
        tables.dc[t].Write(out);
        tables.ac[t].Write(out);
    }
}

Status BlockHuffmanCoder::ReadTables(const std::uint8_t* data, std::size_t size, std::size_t* used, Tables* tables) {
    const std::bitset<256> dcAlphabet = DcAlphabet();
    const std::bitset<256> acAlphabet = AcAlphabet();
    Tables read;
    std::size_t at = 0;
    for (int t = 0; t < 2; ++t) {
        for (int kind = 0; kind < 2; ++kind) {
            std::size_t n = 0;
            Status status = HuffmanCode::Read(data + at, size - at, kind == 0 ? dcAlphabet : acAlphabet, &n,
                                              kind == 0 ? &read.dc[t] : &read.ac[t]);
            if (!status.Ok()) return status;
            at += n;
        }
    }
    *tables = read;
    *used = at;
    return Status();
}

void BlockHuffmanCoder::Encode(const std::int16_t* coefficients, std::size_t blocks, const Tables& tables,
                               std::vector<std::uint8_t>& out) {
    BitWriter writer(out);
    int prediction[3] = {0, 0, 0};
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::int16_t* block = coefficients + b * kBlockValues;
        EncodePlane(block, prediction[0], tables.dc[0], tables.ac[0], writer);
        EncodePlane(block + 64, prediction[1], tables.dc[1], tables.ac[1], writer);
        EncodePlane(block + 128, prediction[2], tables.dc[1], tables.ac[1], writer);
    }
    writer.Finish();
}

Status BlockHuffmanCoder::Decode(const std::uint8_t* data, std::size_t size, const Tables& tables, std::int16_t* out,
                                 std::size_t blocks) {
    BitReader reader(data, size);
    int prediction[3] = {0, 0, 0};
    for (std::size_t b = 0; b < blocks; ++b) {
        std::int16_t* block = out + b * kBlockValues;
        std::fill_n(block, kBlockValues, std::int16_t{0});
        const char* failure = DecodePlane(reader, prediction[0], tables.dc[0], tables.ac[0], block);
        if (failure == nullptr) failure = DecodePlane(reader, prediction[1], tables.dc[1], tables.ac[1], block + 64);
        if (failure == nullptr) failure = DecodePlane(reader, prediction[2], tables.dc[1], tables.ac[1], block + 128);
        if (failure != nullptr) return Status::Error(failure);
        // Past the end the reader gives 0 bits, which may well decode: stop at the
        // first block that took any.
        if (reader.Overrun()) return Status::Error("segment ends early");
    }
    const std::uint64_t left = reader.BitsLeft();
    if (left >= 8) return Status::Error("segment longer than its blocks");
    if (left > 0) {
        const int fill = static_cast<int>(left);
        if (reader.Read(fill) != (1u << fill) - 1u) return Status::Error("segment's last byte is not filled with 1 bits");
    }
    return Status();
}
