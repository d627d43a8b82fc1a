#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32C (the Castagnoli polynomial, reflected: 0x82F63B78; register preset to all
// ones and inverted at the end), the coded file's check of its header and segments.
// The crc of "123456789" is 0xE3069283.
class Crc32c {
public:
    // The crc of the bytes that gave `crc` followed by data[0, size): Extend(0, ...)
    // starts a new one (the crc of no bytes is 0), and Extend(Extend(0, a), b) is the
    // crc of a then b. Runs the processor's crc32 instruction where it has one (SSE4.2
    // on x86-64) unless MOZARO_SIMD=plain, else the portable tables; both give the
    // same value.
    static std::uint32_t Extend(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

    // The implementations, for tests and benchmarks. ExtendHardware may only be called
    // when HardwareSupported().
    static std::uint32_t ExtendPortable(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
    static std::uint32_t ExtendHardware(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
    static bool HardwareSupported();
};
