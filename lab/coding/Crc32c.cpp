/*
 * Computes CRC-32C over bytes that may arrive in several calls. Extend hands the work to one of
 * two implementations, chosen on its first call from the environment setting and the processor.
 * The portable one folds eight bytes per step through tables built at compile time, then finishes
 * the tail byte by byte.
 */
#include "lab/coding/Crc32c.h"

#include <array>

#include "core/CodecExecution.h"

namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78u;

// Slicing by 8: kTables[0] is the byte-at-a-time table; kTables[k][b] is the crc
// register after byte b followed by k zero bytes, so eight bytes are folded with eight
// independent look-ups.
using SliceTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr SliceTables MakeTables() {
    SliceTables t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t r = b;
        for (int i = 0; i < 8; ++i) r = (r >> 1) ^ ((r & 1u) != 0 ? kPolynomial : 0u);
        t[0][b] = r;
    }
    // Each table moves the previous one's entry on by one more zero byte.
    for (std::size_t k = 1; k < 8; ++k)
        for (std::uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFFu];
    return t;
}

constexpr SliceTables kTables = MakeTables();

// Eight bytes as a little-endian number, whatever the processor's order.
std::uint64_t LoadLittle64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

using ExtendFunction = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);

ExtendFunction ChooseExtend() {
    if (CodecExecution::SimdFromEnvironment() != CodecExecution::SimdPath::Plain && Crc32c::HardwareSupported())
        return &Crc32c::ExtendHardware;
    return &Crc32c::ExtendPortable;
}

}  // namespace

std::uint32_t Crc32c::Extend(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    // Initialised once, even when threads arrive together; a later change of the environment has
    // no effect.
    static const ExtendFunction chosen = ChooseExtend();
    return chosen(crc, data, size);
}

std::uint32_t Crc32c::ExtendPortable(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    // Undoes the inversion of the previous result, so a chained call goes on from the same
    // register; a crc of 0 gives all ones.
    std::uint32_t r = ~crc;
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    while (end - p >= 8) {
        // The register meets the first four bytes. The lowest byte has seven more after it, hence
        // kTables[7]; the last has none, hence kTables[0].
        const std::uint64_t v = LoadLittle64(p) ^ r;
        r = kTables[7][v & 0xFFu] ^ kTables[6][(v >> 8) & 0xFFu] ^ kTables[5][(v >> 16) & 0xFFu] ^
            kTables[4][(v >> 24) & 0xFFu] ^ kTables[3][(v >> 32) & 0xFFu] ^ kTables[2][(v >> 40) & 0xFFu] ^
            kTables[1][(v >> 48) & 0xFFu] ^ kTables[0][v >> 56];
        p += 8;
    }
    while (p != end) r = (r >> 8) ^ kTables[0][(r ^ *p++) & 0xFFu];
    return ~r;
}

#if !defined(MOZARO_HAVE_CRC32C_HARDWARE)
std::uint32_t Crc32c::ExtendHardware(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return ExtendPortable(crc, data, size);
}
#endif

bool Crc32c::HardwareSupported() {
#if defined(MOZARO_HAVE_CRC32C_HARDWARE)
    return __builtin_cpu_supports("sse4.2");
#else
    return false;
#endif
}
