/*
 * Runs one suite of checks over three ways to extend a CRC-32C: the portable routine, the hardware
 * one and Crc32c::Extend. Small adapter types give them the same static Available and Extend, so
 * the typed tests can take each as TypeParam. Expected values come from fixed constants, from a
 * bitwise reference and, for the long buffer, from the portable routine as well. Available is
 * asked in SetUp, before a test body runs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lab/coding/Crc32c.h"

namespace {

// Each implementation, and the one Extend picks, runs the same suite.
struct Portable {
    static bool Available() { return true; }
    static std::uint32_t Extend(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
        return Crc32c::ExtendPortable(crc, data, size);
    }
};
struct Hardware {
    static bool Available() { return Crc32c::HardwareSupported(); }
    static std::uint32_t Extend(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
        return Crc32c::ExtendHardware(crc, data, size);
    }
};
struct Chosen {
    static bool Available() { return true; }
    static std::uint32_t Extend(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
        return Crc32c::Extend(crc, data, size);
    }
};

// One bit at a time, straight from the definition.
std::uint32_t BitwiseCrc(const std::uint8_t* data, std::size_t size) {
    // The register starts as all ones and is inverted on return, so empty input gives ~0xFFFFFFFF
    // = 0.
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        r ^= data[i];
        // Reflected form: the lowest bit leaves first, and the polynomial is XORed in only if that
        // bit was 1. A register of 1 becomes 0x82F63B78, one of 2 becomes 1.
        for (int k = 0; k < 8; ++k) r = (r >> 1) ^ ((r & 1u) != 0 ? 0x82F63B78u : 0u);
    }
    return ~r;
}

template <typename T>
class Crc32cTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so ExtendHardware isn't called where the
    // instruction is absent.
    void SetUp() override {
        if (!T::Available()) GTEST_SKIP() << "this processor has no crc32 instruction";
    }
    static std::uint32_t Crc(const std::vector<std::uint8_t>& bytes) { return T::Extend(0, bytes.data(), bytes.size()); }
};

using Implementations = ::testing::Types<Portable, Hardware, Chosen>;
TYPED_TEST_SUITE(Crc32cTest, Implementations);

TYPED_TEST(Crc32cTest, KnownVectors) {
    const std::string check = "123456789";
    EXPECT_EQ(TypeParam::Extend(0, reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xE3069283u);
    EXPECT_EQ(TypeParam::Extend(0, nullptr, 0), 0u);
    // Zero bytes must hand back the starting value unchanged, here with a null pointer.
    EXPECT_EQ(TypeParam::Extend(0x12345678u, nullptr, 0), 0x12345678u);

    // The iSCSI test vectors: 32 bytes of 0x00, of 0xFF, ascending and descending.
    std::vector<std::uint8_t> bytes(32, 0x00);
    EXPECT_EQ(this->Crc(bytes), 0x8A9136AAu);
    std::fill(bytes.begin(), bytes.end(), 0xFF);
    EXPECT_EQ(this->Crc(bytes), 0x62A8AB43u);
    for (int i = 0; i < 32; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(this->Crc(bytes), 0x46DD794Eu);
    for (int i = 0; i < 32; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(31 - i);
    EXPECT_EQ(this->Crc(bytes), 0x113FDB5Cu);
}

TYPED_TEST(Crc32cTest, EveryLengthAtEveryAlignment) {
    // The furthest read ends at 7 + 200 = 207, within the 216 bytes.
    std::vector<std::uint8_t> buffer(200 + 16);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 131 + 7 + (i >> 3));
    // Eight consecutive offsets meet every position relative to an 8-byte boundary, wherever the
    // vector's memory starts.
    for (std::size_t offset = 0; offset < 8; ++offset)
        for (std::size_t size = 0; size <= 200; ++size) {
            const std::uint8_t* p = buffer.data() + offset;
            ASSERT_EQ(TypeParam::Extend(0, p, size), BitwiseCrc(p, size)) << "offset " << offset << " size " << size;
        }
}

TYPED_TEST(Crc32cTest, ExtendSplitAtEveryPoint) {
    std::vector<std::uint8_t> bytes(150);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * i + 3 * i + 1);
    const std::uint32_t whole = this->Crc(bytes);
    // Splits 0 and 150 leave one side empty. The finished CRC of the front is passed on as it is,
    // with no inversion by the caller.
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
        const std::uint32_t front = TypeParam::Extend(0, bytes.data(), split);
        ASSERT_EQ(TypeParam::Extend(front, bytes.data() + split, bytes.size() - split), whole) << "split " << split;
    }
}

TYPED_TEST(Crc32cTest, LongBufferAgreesWithPortable) {
    // 100003 = 8 x 12500 + 3, so whole 8-byte words leave a tail of three bytes.
    std::vector<std::uint8_t> bytes(100003);
    std::uint32_t x = 1;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        b = static_cast<std::uint8_t>(x >> 24);
    }
    EXPECT_EQ(this->Crc(bytes), Crc32c::ExtendPortable(0, bytes.data(), bytes.size()));
    // For Portable the comparison above is with itself; this one is independent.
    EXPECT_EQ(this->Crc(bytes), BitwiseCrc(bytes.data(), bytes.size()));
}

}  // namespace
