#pragma once

#include <cstdint>
#include <memory>

#include "core/PixelBuffer.h"

// A picture in owned 24-bit pixel memory, laid out as PixelBuffer describes (blue,
// green, red; bottom-up rows; stride rounded up to 4 bytes): the one owner of pixel
// memory, for the pictures the readers load and every working copy beside them. The
// memory is zero-filled and comes from LargeBuffers, so the program's large-buffer
// hook (huge pages) covers every picture as it covers the codecs' storage.
class Bitmap {
public:
    // Width x height pixels; an empty picture (no pixels, no memory) when a side is
    // not positive. Throws std::bad_alloc when the size overflows or the memory
    // cannot be had.
    Bitmap(std::int32_t width, std::int32_t height);
    // A copy of `source`'s pixels (any stride).
    explicit Bitmap(const PixelBuffer& source);
    // The same without exceptions: nullptr when the size is not positive, overflows,
    // or the memory cannot be had.
    static std::unique_ptr<Bitmap> Create(std::int32_t width, std::int32_t height);

    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    std::int32_t Width() const { return m_pixels.width; }
    std::int32_t Height() const { return m_pixels.height; }
    const PixelBuffer& Pixels() const { return m_pixels; }

    // The pixels of a picture of the same size (any stride).
    void CopyFrom(const PixelBuffer& source);

private:
    struct Free {
        void operator()(std::uint8_t* memory) const;
    };
    std::unique_ptr<std::uint8_t[], Free> m_memory;
    PixelBuffer m_pixels;
};
