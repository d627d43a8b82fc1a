// Crc32c::ExtendHardware: the only code of the coding library built with SSE4.2, and
// called only after the processor was asked (Crc32c::HardwareSupported).
#include <nmmintrin.h>

#include <cstring>

#include "lab/coding/Crc32c.h"

std::uint32_t Crc32c::ExtendHardware(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    std::uint64_t r = ~crc;
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    // Single bytes up to an 8-byte boundary, then eight bytes an instruction.
    while (p != end && (reinterpret_cast<std::uintptr_t>(p) & 7u) != 0)
        r = _mm_crc32_u8(static_cast<std::uint32_t>(r), *p++);
    while (end - p >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        r = _mm_crc32_u64(r, v);
        p += 8;
    }
    while (p != end) r = _mm_crc32_u8(static_cast<std::uint32_t>(r), *p++);
    return ~static_cast<std::uint32_t>(r);
}
