#pragma once

#include <cstddef>
#include <cstdint>

// A borrowed view of 24-bit picture memory: 3 bytes per pixel in the order blue,
// green, red; rows stored bottom-up (memory row 0 is the picture's bottom row);
// each row padded to a multiple of 4 bytes. The pixel at column x of memory row y
// starts at base + y * stride + 3 * x. Whoever hands one out keeps the memory alive.
struct PixelBuffer {
    std::uint8_t* base = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t stride = 0;

    // Bytes per row for a given width: width * 3 rounded up to a multiple of 4.
    static constexpr std::size_t StrideFor(std::int32_t width) {
        return (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
    }

    std::uint8_t* Pixel(std::int32_t x, std::int32_t y) const {
        return base + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3;
    }
};
