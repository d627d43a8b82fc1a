#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "lab/coding/BitReader.h"
#include "lab/coding/BitWriter.h"
#include "lab/coding/HuffmanCode.h"

namespace {

std::bitset<256> Everything() { return std::bitset<256>().set(); }

// Lengths of the code, symbol by symbol (0: no code).
std::vector<int> Lengths(const HuffmanCode& code) {
    std::vector<int> lengths(256);
    for (int s = 0; s < 256; ++s) lengths[static_cast<std::size_t>(s)] = code.Length(s);
    return lengths;
}

// No code is a prefix of another, and the lengths match BITS.
void ExpectPrefixCode(const HuffmanCode& code) {
    std::vector<int> perLength(17);
    for (int a = 0; a < 256; ++a) {
        const int la = code.Length(a);
        if (la == 0) continue;
        ASSERT_LE(la, 16);
        ++perLength[static_cast<std::size_t>(la)];
        for (int b = 0; b < 256; ++b) {
            const int lb = code.Length(b);
            if (b == a || lb == 0 || lb < la) continue;
            EXPECT_NE(code.Code(b) >> (lb - la), code.Code(a)) << a << " is a prefix of " << b;
        }
    }
    for (int l = 1; l <= 16; ++l) EXPECT_EQ(perLength[static_cast<std::size_t>(l)], code.Bits()[static_cast<std::size_t>(l - 1)]);
}

// Codes `symbols` with `code`, then decodes them back.
void ExpectRoundTrip(const HuffmanCode& code, const std::vector<int>& symbols) {
    std::vector<std::uint8_t> bytes;
    BitWriter writer(bytes);
    for (int s : symbols) writer.Put(code.Code(s), code.Length(s));
    writer.Finish();
    BitReader reader(bytes.data(), bytes.size());
    for (int s : symbols) ASSERT_EQ(code.Decode(reader), s);
    EXPECT_FALSE(reader.Overrun());
    EXPECT_LT(reader.BitsLeft(), 8u);
}

TEST(HuffmanCodeTest, SmallExamplesGetTheirKnownLengths) {
    struct Case {
        std::vector<std::pair<int, std::uint64_t>> counts;
        std::vector<std::pair<int, int>> lengths;  // symbol, length
    };
    const Case cases[] = {
        // One symbol: a 1-bit code (the reserved point takes the other).
        {{{7, 1000}}, {{7, 1}}},
        // Equal counts: the reserved point is merged with the larger symbol first.
        {{{0, 1}, {1, 1}}, {{0, 1}, {1, 2}}},
        // Halving counts: a chain, the reserved point sharing the deepest level.
        {{{10, 8}, {20, 4}, {30, 2}, {40, 1}}, {{10, 1}, {20, 2}, {30, 3}, {40, 4}}},
        // Four equal counts: the largest, merged with the reserved point first, goes
        // deepest.
        {{{1, 5}, {2, 5}, {3, 5}, {4, 5}}, {{1, 2}, {2, 2}, {3, 2}, {4, 3}}},
    };
    for (const Case& c : cases) {
        std::uint64_t counts[256] = {};
        for (auto [s, n] : c.counts) counts[s] = n;
        const HuffmanCode code = HuffmanCode::FromCounts(counts);
        for (auto [s, l] : c.lengths) EXPECT_EQ(code.Length(s), l) << "symbol " << s;
        EXPECT_EQ(code.ValueCount(), static_cast<int>(c.lengths.size()));
        ExpectPrefixCode(code);
    }
    // The canonical codes of the chain: 0, 10, 110, 1110 (1111 is never used).
    std::uint64_t counts[256] = {};
    counts[10] = 8, counts[20] = 4, counts[30] = 2, counts[40] = 1;
    const HuffmanCode chain = HuffmanCode::FromCounts(counts);
    EXPECT_EQ(chain.Code(10), 0b0u);
    EXPECT_EQ(chain.Code(20), 0b10u);
    EXPECT_EQ(chain.Code(30), 0b110u);
    EXPECT_EQ(chain.Code(40), 0b1110u);
}

TEST(HuffmanCodeTest, UnlimitedCodesCostWhatHuffmanGives) {
    // Below 16 bits the code sizes are Huffman's for the counts plus the reserved
    // point (its one occurrence, at the deepest level, is left out of the cost).
    std::mt19937 random(5);
    for (int trial = 0; trial < 50; ++trial) {
        std::uint64_t counts[256] = {};
        const int used = 1 + static_cast<int>(random() % 200);
        for (int i = 0; i < used; ++i) counts[random() % 256] = 1 + random() % 5000;
        std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> queue;
        queue.push(1);
        for (std::uint64_t n : counts)
            if (n != 0) queue.push(n);
        std::uint64_t optimal = 0;
        while (queue.size() > 1) {
            const std::uint64_t a = queue.top();
            queue.pop();
            const std::uint64_t b = queue.top();
            queue.pop();
            optimal += a + b;
            queue.push(a + b);
        }
        const HuffmanCode code = HuffmanCode::FromCounts(counts);
        int longest = 0;
        std::uint64_t cost = 0;
        for (int s = 0; s < 256; ++s) {
            cost += counts[s] * static_cast<std::uint64_t>(code.Length(s));
            longest = std::max(longest, code.Length(s));
            EXPECT_EQ(code.Length(s) != 0, counts[s] != 0);
        }
        if (longest >= 16) continue;  // maybe limited
        EXPECT_EQ(cost + static_cast<std::uint64_t>(longest), optimal) << "trial " << trial;
        ExpectPrefixCode(code);
    }
}

TEST(HuffmanCodeTest, FibonacciCountsAreLimitedTo16BitsAndStayAPrefixCode) {
    // Fibonacci counts make a chain as deep as the symbols: 40 symbols would want
    // codes of up to 40 bits.
    std::uint64_t counts[256] = {};
    std::uint64_t a = 1;
    std::uint64_t b = 1;
    for (int s = 0; s < 40; ++s) {
        counts[s * 3] = a;
        const std::uint64_t next = a + b;
        a = b;
        b = next;
    }
    const HuffmanCode code = HuffmanCode::FromCounts(counts);
    EXPECT_EQ(code.ValueCount(), 40);
    EXPECT_EQ(code.Bits()[15] > 0, true);
    ExpectPrefixCode(code);
    // Without the limit the rarest symbols would need codes of 30 and more bits; the
    // most frequent keep short codes.
    EXPECT_LE(code.Length(39 * 3), 2);
    // The code space stays strictly short of full: the all-1 16-bit code is unused.
    double kraft = 0;
    for (int s = 0; s < 256; ++s)
        if (code.Length(s) > 0) kraft += 1.0 / static_cast<double>(1u << code.Length(s));
    EXPECT_LT(kraft, 1.0);
    EXPECT_GE(kraft, 1.0 - 1.0 / 65536.0);

    std::vector<int> symbols;
    for (int i = 0; i < 4000; ++i) symbols.push_back((i * 7919 % 40) * 3);
    ExpectRoundTrip(code, symbols);
}

TEST(HuffmanCodeTest, DecodesEveryLengthThroughBothTables) {
    // 1 + 2 + ... lengths from 1 to 16 bits (past the fast table's 10).
    std::uint8_t bits[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
    std::vector<std::uint8_t> values;
    for (int i = 0; i < 17; ++i) values.push_back(static_cast<std::uint8_t>(200 - i * 11));
    HuffmanCode code;
    ASSERT_TRUE(HuffmanCode::FromTable(bits, values.data(), values.size(), Everything(), &code).Ok());
    std::vector<int> symbols;
    for (int i = 0; i < 500; ++i) symbols.push_back(values[static_cast<std::size_t>(i * 13 % 17)]);
    ExpectRoundTrip(code, symbols);
    EXPECT_EQ(code.Length(values[16]), 16);

    // Bits that start no code of an incomplete one.
    std::uint8_t partial[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const std::uint8_t two[2] = {5, 9};
    ASSERT_TRUE(HuffmanCode::FromTable(partial, two, 2, Everything(), &code).Ok());
    const std::uint8_t ones[2] = {0xFF, 0xFF};
    BitReader reader(ones, 2);
    EXPECT_EQ(code.Decode(reader), -1);
    const std::uint8_t sixth[2] = {0x80, 0x00};  // 100000000000: the 12-bit code
    BitReader r2(sixth, 2);
    EXPECT_EQ(code.Decode(r2), 9);

    // The empty code decodes nothing.
    const HuffmanCode empty;
    const std::uint8_t zeros[4] = {};
    BitReader r3(zeros, 4);
    EXPECT_EQ(empty.Decode(r3), -1);
}

TEST(HuffmanCodeTest, WriteThenReadGivesTheSameCode) {
    std::uint64_t counts[256] = {};
    std::mt19937 random(11);
    for (int i = 0; i < 120; ++i) counts[random() % 256] = 1 + random() % 100000;
    const HuffmanCode code = HuffmanCode::FromCounts(counts);
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    code.Write(bytes);
    bytes.push_back(0x77);  // what follows stays unread
    HuffmanCode back;
    std::size_t used = 0;
    ASSERT_TRUE(HuffmanCode::Read(bytes.data() + 3, bytes.size() - 3, Everything(), &used, &back).Ok());
    EXPECT_EQ(used, 16u + static_cast<std::size_t>(code.ValueCount()));
    EXPECT_EQ(back.Bits(), code.Bits());
    EXPECT_EQ(Lengths(back), Lengths(code));
    for (int s = 0; s < 256; ++s) EXPECT_EQ(back.Code(s), code.Code(s));
}

TEST(HuffmanCodeTest, ForgedTablesAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    auto table = [](std::vector<std::uint8_t> bits, std::vector<std::uint8_t> values) {
        bits.resize(16);
        bits.insert(bits.end(), values.begin(), values.end());
        return bits;
    };
    std::bitset<256> small;
    for (int s = 0; s < 16; ++s) small.set(static_cast<std::size_t>(s));
    const Case cases[] = {
        {"shorter than BITS", std::vector<std::uint8_t>(15, 0), "Huffman table ends early"},
        {"values cut short", table({0, 3}, {1, 2}), "Huffman table ends early"},
        {"three 1-bit codes", table({3}, {1, 2, 3}), "Huffman code lengths overfill the code space"},
        {"one too many at 16 bits", table({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}),
         "Huffman code lengths overfill the code space"},
        {"a repeated symbol", table({0, 3}, {4, 5, 4}), "Huffman table repeats a symbol"},
        {"a symbol outside the alphabet", table({0, 2}, {4, 16}), "Huffman table has a symbol outside its alphabet"},
        {"more than 256 codes", std::vector<std::uint8_t>(16 + 4080, 255), "Huffman table has more than 256 codes"},
    };
    for (const Case& c : cases) {
        HuffmanCode code;
        std::size_t used = 99;
        const Status status = HuffmanCode::Read(c.bytes.data(), c.bytes.size(), small, &used, &code);
        EXPECT_FALSE(status.Ok()) << c.what;
        EXPECT_EQ(status.Message(), c.message) << c.what;
        EXPECT_EQ(used, 99u) << c.what;
    }
    // A complete code and the empty one are fine.
    HuffmanCode code;
    std::size_t used = 0;
    const std::vector<std::uint8_t> complete = table({2}, {3, 1});
    EXPECT_TRUE(HuffmanCode::Read(complete.data(), complete.size(), small, &used, &code).Ok());
    const std::vector<std::uint8_t> none(16, 0);
    EXPECT_TRUE(HuffmanCode::Read(none.data(), none.size(), small, &used, &code).Ok());
    EXPECT_EQ(used, 16u);
}

}  // namespace
