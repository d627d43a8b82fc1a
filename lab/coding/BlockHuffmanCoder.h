#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Status.h"
#include "lab/coding/HuffmanCode.h"

// The block codec's Huffman coding: the sequential coding of ITU-T T.81 Annex F with
// categories extended past the baseline ones, over one band (segment) of blocks.
//
// A band is `blocks` blocks in grid order, each 192 coefficients: Y[64], Cr[64],
// Cb[64], each plane's 64 in natural order (index 8u + v, u the vertical frequency);
// they are coded in zigzag order. A block's DC is coded as its difference from the DC
// of the previous block of the same plane, from 0 at the start of each band; the AC
// as run/size symbols (RRRRSSSS: 0x00 ends the block, 0xF0 is a run of 16 zeros), each
// followed by SSSS extra bits (a negative value as the low bits of value - 1). Y has
// its own DC and AC code, Cr and Cb share one pair; a picture's codes are built from
// the counts of all its bands.
class BlockHuffmanCoder {
public:
    static constexpr std::size_t kBlockValues = 192;

    // The largest |coefficient| coded. What the codec can give at its finest scale,
    // 0.02 (quality 99), follows from its arithmetic:
    //   samples after the level shift: Y in [-281, -26], Cr in [-143.44, 79.69], Cb in
    //   [-165.75, 63.75]; the samples of a block past the picture's right or bottom
    //   edge are 0, so any of these ranges may also reach 0;
    //   coefficient = round(C(u) C(v) / 4 * S / (Q * scale)), S = sum of sample *
    //   T[(2r+1)u] * T[(2c+1)v]; its magnitude is at most the sum of |weight| times the
    //   sample of the worst sign at each position.
    // With the example tables this gives |DC| <= 7023 (Y of a saturated green block,
    // 64 * -281 * 0.707^2 / 4 / (16 * 0.02)), Cr DC in [-3374, 1874], Cb DC in
    // [-3899, 1500]; |AC| <= 5191 (Y at u = 0, v = 2 with Q = 10; at most 4711 from
    // whole blocks), chroma |AC| <= 2310. So every coefficient and every DC difference
    // (at most 7023 for Y, 5248 for Cr and 5399 for Cb) has at most 13 bits. The coding
    // takes twice that room: |coefficient| up to 2^14 - 1, AC categories up to 14 and
    // DC differences (two such values apart) up to 2^15 - 2, DC categories up to 15.
    static constexpr int kMaxCoefficient = (1 << 14) - 1;
    static constexpr int kMaxAcCategory = 14;
    static constexpr int kMaxDcCategory = 15;

    // How often each symbol occurs: [0] the Y codes, [1] the Cr and Cb ones. The slots
    // past the alphabets only count values out of range (see InRange).
    struct Counts {
        std::uint64_t dc[2][17] = {};
        std::uint64_t ac[2][257] = {};
        // Every |coefficient| counted, ORed together.
        std::uint32_t magnitudes = 0;

        Counts& operator+=(const Counts& other);
        // Whether every coefficient counted was within kMaxCoefficient, as the codec's
        // always are; Build and Encode take only those.
        bool InRange() const { return magnitudes <= static_cast<std::uint32_t>(kMaxCoefficient); }
    };

    // Adds the symbols of a band to `counts`.
    static void Count(const std::int16_t* coefficients, std::size_t blocks, Counts& counts);

    struct Tables {
        HuffmanCode dc[2];
        HuffmanCode ac[2];
    };
    // The codes for the counts of every band of a picture (counts.InRange()).
    static Tables Build(const Counts& counts);

    // Appends the four codes: Y DC, Y AC, chroma DC, chroma AC.
    static void WriteTables(const Tables& tables, std::vector<std::uint8_t>& out);
    // Reads what WriteTables wrote from data[0, size), every field checked; *used is
    // the bytes it took.
    static Status ReadTables(const std::uint8_t* data, std::size_t size, std::size_t* used, Tables* tables);

    // Appends one band as a segment, its last byte filled up with 1 bits. Every
    // coefficient must be within kMaxCoefficient and have a code in `tables` (as it does
    // in the tables built from counts that include its band).
    static void Encode(const std::int16_t* coefficients, std::size_t blocks, const Tables& tables,
                       std::vector<std::uint8_t>& out);
    // Decodes a segment of exactly `blocks` blocks into out[0, blocks * 192). Refuses a
    // segment with a code not in the tables, one that ends early or runs on past its
    // blocks or whose last byte is not filled with 1 bits, a run past the end of a block
    // and a coefficient beyond kMaxCoefficient. Whatever the bytes, it writes only
    // within those blocks (what it wrote is unspecified after a failure).
    static Status Decode(const std::uint8_t* data, std::size_t size, const Tables& tables, std::int16_t* out,
                         std::size_t blocks);
};
