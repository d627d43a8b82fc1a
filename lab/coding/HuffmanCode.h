#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Status.h"
#include "lab/coding/BitReader.h"

// A canonical Huffman code over byte symbols with codes of at most 16 bits, held the
// way the coded file stores it: BITS (how many codes of each length 1..16) and HUFFVAL
// (the symbols in code order). Built from symbol counts by the procedure of ITU-T T.81
// Annex K.2, codes assigned as its Annex C assigns them; the code of all 1 bits of the
// longest length is never used. Decoding looks up the next kFastBits bits in a table
// and walks the canonical lengths only for longer codes.
class HuffmanCode {
public:
    static constexpr int kMaxLength = 16;
    static constexpr int kFastBits = 10;

    // The empty code: no symbol has a code.
    HuffmanCode();

    // The code for counts[0..255] (how often each symbol occurs); symbols of count 0
    // get no code. No symbol at all gives the empty code.
    static HuffmanCode FromCounts(const std::uint64_t counts[256]);

    // The code of BITS `bits` (bits[l - 1] codes of length l) and HUFFVAL `values`
    // (`valueCount` symbols), checked: as many symbols as the lengths count, each one in
    // `alphabet` and none twice, and lengths that fit the code space (a complete code,
    // or one with codes to spare, never one with more codes than room).
    static Status FromTable(const std::uint8_t bits[kMaxLength], const std::uint8_t* values, std::size_t valueCount,
                            const std::bitset<256>& alphabet, HuffmanCode* out);

    // Appends BITS (16 bytes) then HUFFVAL (one byte a code).
    void Write(std::vector<std::uint8_t>& out) const;
    // Reads what Write wrote from data[0, size), checked as FromTable checks; *used is
    // the bytes it took.
    static Status Read(const std::uint8_t* data, std::size_t size, const std::bitset<256>& alphabet,
                       std::size_t* used, HuffmanCode* out);

    // Codes of length l at Bits()[l - 1]; the symbols in code order.
    const std::array<std::uint8_t, kMaxLength>& Bits() const { return m_bits; }
    const std::uint8_t* Values() const { return m_values.data(); }
    int ValueCount() const { return m_valueCount; }

    // The code of `symbol`, its length 0 when it has none.
    std::uint32_t Code(int symbol) const { return m_code[static_cast<std::size_t>(symbol)]; }
    int Length(int symbol) const { return m_length[static_cast<std::size_t>(symbol)]; }

    // The next symbol from `reader`, consumed; -1 when the next bits start no code.
    int Decode(BitReader& reader) const {
        const std::uint16_t entry = m_fast[reader.Peek(kFastBits)];
        if (entry != 0) {
            reader.Skip(entry >> 8);
            return entry & 0xFF;
        }
        return DecodeLong(reader);
    }

private:
    // The encoding and decoding tables from m_bits and m_values (already checked).
    void Assign();
    int DecodeLong(BitReader& reader) const;

    std::array<std::uint8_t, kMaxLength> m_bits{};
    std::array<std::uint8_t, 256> m_values{};
    int m_valueCount = 0;

    std::array<std::uint16_t, 256> m_code{};
    std::array<std::uint8_t, 256> m_length{};

    // Indexed by the next kFastBits bits: length << 8 | symbol of the code they start,
    // 0 when that code is longer (or there is none).
    std::array<std::uint16_t, 1u << kFastBits> m_fast{};
    // For each length l: the largest code of that length (-1 when none), and the
    // index in m_values of its smallest code minus that code.
    std::array<std::int32_t, kMaxLength + 1> m_maxCode{};
    std::array<std::int32_t, kMaxLength + 1> m_valueOffset{};
};
