// The 54 bytes ahead of the pixels of a bottom-up 24-bit BMP file (file header and
// 40-byte info header, 2835 pixels per metre = 72 dpi), for the benchmark tools that
// write their pictures without the program's own BMP code.
#pragma once

#include <cstdint>
#include <vector>

namespace BmpFileHeader {

// Bytes per stored row: three per pixel, padded to a multiple of four.
inline std::uint32_t Stride(int width) { return (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u; }

inline std::vector<std::uint8_t> Bytes(int width, int height) {
    const std::uint32_t imageSize = Stride(width) * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> out;
    const auto put16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    put32(54 + imageSize);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    put32(static_cast<std::uint32_t>(height));
    put16(1);
    put16(24);
    put32(0);
    put32(imageSize);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    return out;
}

}  // namespace BmpFileHeader
