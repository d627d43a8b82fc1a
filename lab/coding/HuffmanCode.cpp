#include "lab/coding/HuffmanCode.h"

#include <algorithm>

namespace {

// The reserved symbol of the code-size procedure: counted once, it takes the longest
// code, which is then dropped, so no code consists of 1 bits only.
constexpr int kReserved = 256;
constexpr int kSymbols = 257;

}  // namespace

HuffmanCode::HuffmanCode() { Assign(); }

HuffmanCode HuffmanCode::FromCounts(const std::uint64_t counts[256]) {
    HuffmanCode code;
    std::array<std::uint64_t, kSymbols> freq{};
    std::array<int, kSymbols> codeSize{};
    std::array<int, kSymbols> others;
    others.fill(-1);
    int used = 0;
    for (int s = 0; s < 256; ++s) {
        freq[static_cast<std::size_t>(s)] = counts[s];
        used += counts[s] != 0 ? 1 : 0;
    }
    if (used == 0) return code;
    freq[kReserved] = 1;

    // Code sizes: repeatedly merge the two least frequent trees (on equal counts the
    // larger symbol first), lengthening every code of both by one bit.
    for (;;) {
        int v1 = -1;
        int v2 = -1;
        for (int s = 0; s < kSymbols; ++s) {
            const std::uint64_t f = freq[static_cast<std::size_t>(s)];
            if (f != 0 && (v1 < 0 || f <= freq[static_cast<std::size_t>(v1)])) v1 = s;
        }
        for (int s = 0; s < kSymbols; ++s) {
            const std::uint64_t f = freq[static_cast<std::size_t>(s)];
            if (s != v1 && f != 0 && (v2 < 0 || f <= freq[static_cast<std::size_t>(v2)])) v2 = s;
        }
        if (v2 < 0) break;
        freq[static_cast<std::size_t>(v1)] += freq[static_cast<std::size_t>(v2)];
        freq[static_cast<std::size_t>(v2)] = 0;
        int s = v1;
        ++codeSize[static_cast<std::size_t>(s)];
        while (others[static_cast<std::size_t>(s)] >= 0) {
            s = others[static_cast<std::size_t>(s)];
            ++codeSize[static_cast<std::size_t>(s)];
        }
        others[static_cast<std::size_t>(s)] = v2;
        s = v2;
        ++codeSize[static_cast<std::size_t>(s)];
        while (others[static_cast<std::size_t>(s)] >= 0) {
            s = others[static_cast<std::size_t>(s)];
            ++codeSize[static_cast<std::size_t>(s)];
        }
    }

    // How many codes of each size. A tree of 257 leaves is at most 256 deep.
    std::array<int, kSymbols> bits{};
    int longest = 0;
    for (int s = 0; s < kSymbols; ++s) {
        const int size = codeSize[static_cast<std::size_t>(s)];
        if (size > 0) {
            ++bits[static_cast<std::size_t>(size)];
            longest = std::max(longest, size);
        }
    }
    // Limit the sizes to 16 bits: the codes at the deepest level come in sibling pairs;
    // one of a pair moves up a level into its parent's place, the other becomes a
    // sibling of a leaf at the deepest shorter level, which moves down one. The sum of
    // 2^-size over the codes stays 1.
    for (int i = longest; i > kMaxLength; --i) {
        while (bits[static_cast<std::size_t>(i)] > 0) {
            int j = i - 2;
            while (bits[static_cast<std::size_t>(j)] == 0) --j;
            bits[static_cast<std::size_t>(i)] -= 2;
            bits[static_cast<std::size_t>(i - 1)] += 1;
            bits[static_cast<std::size_t>(j + 1)] += 2;
            bits[static_cast<std::size_t>(j)] -= 1;
        }
    }
    // Drop the reserved symbol's code: the last of the longest ones.
    int last = kMaxLength;
    while (bits[static_cast<std::size_t>(last)] == 0) --last;
    bits[static_cast<std::size_t>(last)] -= 1;
    for (int l = 1; l <= kMaxLength; ++l)
        code.m_bits[static_cast<std::size_t>(l - 1)] = static_cast<std::uint8_t>(bits[static_cast<std::size_t>(l)]);

    // HUFFVAL: the symbols by their code size before the limit, then by value; the
    // limited lengths go to them in that order.
    int k = 0;
    for (int size = 1; size <= longest; ++size)
        for (int s = 0; s < 256; ++s)
            if (codeSize[static_cast<std::size_t>(s)] == size) code.m_values[static_cast<std::size_t>(k++)] = static_cast<std::uint8_t>(s);
    code.m_valueCount = k;
    code.Assign();
    return code;
}

Status HuffmanCode::FromTable(const std::uint8_t bits[kMaxLength], const std::uint8_t* values, std::size_t valueCount,
                              const std::bitset<256>& alphabet, HuffmanCode* out) {
    std::size_t total = 0;
    // Canonical codes of one length follow each other from the first free code: they
    // fit when the code after the last one is at most 2^length.
    std::uint32_t next = 0;
    for (int l = 1; l <= kMaxLength; ++l) {
        total += bits[l - 1];
        next += bits[l - 1];
        if (next > (1u << l)) return Status::Error("Huffman code lengths overfill the code space");
        next <<= 1;
    }
    if (total != valueCount) return Status::Error("Huffman table's symbol count does not match its code lengths");
    std::bitset<256> seen;
    for (std::size_t i = 0; i < valueCount; ++i) {
        if (!alphabet.test(values[i])) return Status::Error("Huffman table has a symbol outside its alphabet");
        if (seen.test(values[i])) return Status::Error("Huffman table repeats a symbol");
        seen.set(values[i]);
    }
    HuffmanCode code;
    std::copy(bits, bits + kMaxLength, code.m_bits.begin());
    std::copy(values, values + valueCount, code.m_values.begin());
    code.m_valueCount = static_cast<int>(valueCount);
    code.Assign();
    *out = code;
    return Status();
}

void HuffmanCode::Write(std::vector<std::uint8_t>& out) const {
    out.insert(out.end(), m_bits.begin(), m_bits.end());
    out.insert(out.end(), m_values.begin(), m_values.begin() + m_valueCount);
}

Status HuffmanCode::Read(const std::uint8_t* data, std::size_t size, const std::bitset<256>& alphabet,
                         std::size_t* used, HuffmanCode* out) {
    if (size < kMaxLength) return Status::Error("Huffman table ends early");
    std::size_t count = 0;
    for (int l = 0; l < kMaxLength; ++l) count += data[l];
    // Without this a table could name more symbols than there are (the lengths alone
    // would allow up to 16 * 255).
    if (count > 256) return Status::Error("Huffman table has more than 256 codes");
    if (size - kMaxLength < count) return Status::Error("Huffman table ends early");
    Status status = FromTable(data, data + kMaxLength, count, alphabet, out);
    if (!status.Ok()) return status;
    *used = kMaxLength + count;
    return Status();
}

void HuffmanCode::Assign() {
    m_code.fill(0);
    m_length.fill(0);
    m_fast.fill(0);
    std::uint32_t code = 0;
    int k = 0;
    for (int l = 1; l <= kMaxLength; ++l) {
        const int n = m_bits[static_cast<std::size_t>(l - 1)];
        m_valueOffset[static_cast<std::size_t>(l)] = k - static_cast<std::int32_t>(code);
        for (int i = 0; i < n; ++i, ++k, ++code) {
            const std::uint8_t symbol = m_values[static_cast<std::size_t>(k)];
            m_code[symbol] = static_cast<std::uint16_t>(code);
            m_length[symbol] = static_cast<std::uint8_t>(l);
            if (l <= kFastBits) {
                const std::uint32_t first = code << (kFastBits - l);
                const std::uint32_t end = (code + 1) << (kFastBits - l);
                for (std::uint32_t e = first; e < end; ++e)
                    m_fast[e] = static_cast<std::uint16_t>(l << 8 | symbol);
            }
        }
        m_maxCode[static_cast<std::size_t>(l)] = n > 0 ? static_cast<std::int32_t>(code) - 1 : -1;
        code <<= 1;
    }
}

int HuffmanCode::DecodeLong(BitReader& reader) const {
    // The fast table had no entry, so no code of up to kFastBits bits starts here:
    // the canonical codes of each length lie above all shorter ones.
    const std::uint32_t bits = reader.Peek(kMaxLength);
    for (int l = kFastBits + 1; l <= kMaxLength; ++l) {
        const auto code = static_cast<std::int32_t>(bits >> (kMaxLength - l));
        if (code <= m_maxCode[static_cast<std::size_t>(l)]) {
            reader.Skip(l);
            return m_values[static_cast<std::size_t>(code + m_valueOffset[static_cast<std::size_t>(l)])];
        }
    }
    return -1;
}
