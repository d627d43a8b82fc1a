#pragma once

#include <cstdint>
#include <memory>

#include "core/PixelBuffer.h"

// A picture in owned 24-bit pixel memory, laid out as PixelBuffer describes
// (blue, green, red; bottom-up rows; stride rounded up to 4 bytes).
class Bitmap {
public:
    // Zero-filled memory for width x height pixels (both positive). Returns nullptr,
    // never throws, when the size overflows or the memory cannot be had.
    static std::unique_ptr<Bitmap> Create(std::int32_t width, std::int32_t height);
    ~Bitmap();

    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    std::int32_t Width() const { return m_pixels.width; }
    std::int32_t Height() const { return m_pixels.height; }
    const PixelBuffer& Pixels() const { return m_pixels; }

private:
    explicit Bitmap(const PixelBuffer& pixels) : m_pixels(pixels) {}
    PixelBuffer m_pixels;
};
