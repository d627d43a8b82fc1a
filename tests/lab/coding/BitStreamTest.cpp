/*
 * Checks that bit fields written through BitWriter come back from BitReader with the same values
 * in the same order. Random fields make the round trip, first bits to last, and small fixed cases
 * pin down how the final byte is padded and what a reader returns once its bytes run out. The
 * writer appends to a vector the caller owns, and Finish must run before those bytes are read,
 * since it completes the last partial byte.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lab/coding/BitReader.h"
#include "lab/coding/BitWriter.h"

namespace {

struct Field {
    std::uint32_t bits;
    int count;
};

std::vector<Field> RandomFields(std::uint32_t seed, std::size_t n) {
    std::mt19937 random(seed);
    std::vector<Field> fields;
    for (std::size_t i = 0; i < n; ++i) {
        const int count = static_cast<int>(random() % 33);
        // Keeps only the top count bits, so the value fits its field and can equal what Read
        // returns: count 3 shifts by 29 and leaves 0 to 7. Zero is handled apart because shifting
        // 32 bits by 32 is undefined.
        const std::uint32_t bits = count == 0 ? 0 : static_cast<std::uint32_t>(random()) >> (32 - count);
        fields.push_back({bits, count});
    }
    return fields;
}

TEST(BitStreamTest, FieldsComeBackInOrderAfterWhatTheVectorHeld) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const std::vector<Field> fields = RandomFields(seed, 1 + seed * 97);
        std::vector<std::uint8_t> out = {0xAB, 0xCD};
        BitWriter writer(out);
        std::uint64_t total = 0;
        for (const Field& f : fields) {
            writer.Put(f.bits, f.count);
            total += static_cast<std::uint64_t>(f.count);
        }
        EXPECT_EQ(writer.BitCount(), total);
        writer.Finish();
        ASSERT_EQ(out.size(), 2 + (total + 7) / 8);
        EXPECT_EQ(out[0], 0xAB);
        EXPECT_EQ(out[1], 0xCD);

        std::vector<std::uint8_t> coded(out.begin() + 2, out.end());
        BitReader reader(coded.data(), coded.size());
        for (const Field& f : fields) ASSERT_EQ(reader.Read(f.count), f.bits) << "seed " << seed;
        // Between 0 and 7 bits: a total of 13 takes 2 bytes and leaves 3, which read as 7.
        const int fill = static_cast<int>(coded.size() * 8 - total);
        EXPECT_EQ(reader.BitsLeft(), static_cast<std::uint64_t>(fill));
        if (fill > 0) {
            EXPECT_EQ(reader.Read(fill), (1u << fill) - 1u);  // filled with 1 bits
        }
        EXPECT_FALSE(reader.Overrun());
        EXPECT_EQ(reader.Read(1), 0u);
        EXPECT_TRUE(reader.Overrun());
    }
}

TEST(BitStreamTest, FinishWithNothingPendingWritesNothing) {
    std::vector<std::uint8_t> out;
    BitWriter writer(out);
    writer.Finish();
    EXPECT_TRUE(out.empty());
    std::vector<std::uint8_t> three;
    BitWriter w3(three);
    w3.Put(0b101, 3);
    w3.Finish();
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0], 0b10111111);
}

TEST(BitStreamTest, ReadsZeroBitsPastTheEndAndRemembersOnlyWhenConsumed) {
    for (std::size_t size = 0; size <= 20; ++size) {
        const std::vector<std::uint8_t> bytes(size, 0xFF);
        BitReader reader(bytes.data(), bytes.size());
        // Peeking past the end (as a decoder's look-ahead does) is no overrun.
        for (std::size_t i = 0; i < size; ++i) {
            // With one byte left the expected value is 0xFF000000: real bits on top, zeros below.
            // Four or more bytes fill the whole peek.
            EXPECT_EQ(reader.Peek(32), size - i >= 4 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> (8 * (size - i))));
            reader.Skip(8);
        }
        EXPECT_EQ(reader.Peek(32), 0u);
        EXPECT_FALSE(reader.Overrun()) << size;
        EXPECT_EQ(reader.BitsLeft(), 0u);
        // Repeated reads far past the end must not make BitsLeft wrap below zero.
        for (int k = 0; k < 40; ++k) EXPECT_EQ(reader.Read(31), 0u);
        EXPECT_TRUE(reader.Overrun());
        EXPECT_EQ(reader.BitsLeft(), 0u);
    }
}

}  // namespace
