#include "platform/bitmap/Bitmap.h"

#include "core/HugePages.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

std::unique_ptr<Bitmap> Bitmap::Create(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // StrideFor cannot overflow: a positive int32 times 3 plus 3 fits in 64 bits.
    const std::size_t stride = PixelBuffer::StrideFor(width);
    const std::size_t rows = static_cast<std::size_t>(height);
    if (rows > std::numeric_limits<std::size_t>::max() / stride) {
        return nullptr;
    }
    // calloc rather than new[] + memset: the kernel hands out zeroed pages lazily, so
    // memory that the decoder never writes (e.g. rows an RLE stream skips) costs nothing
    // until it is touched.
    auto* base = static_cast<std::uint8_t*>(std::calloc(rows, stride));
    if (base == nullptr) {
        return nullptr;
    }
    AdviseHugePages(base, rows * stride);
    PixelBuffer pixels;
    pixels.base = base;
    pixels.width = width;
    pixels.height = height;
    pixels.stride = stride;
    Bitmap* bitmap = new (std::nothrow) Bitmap(pixels);
    if (bitmap == nullptr) {
        std::free(base);
        return nullptr;
    }
    return std::unique_ptr<Bitmap>(bitmap);
}

Bitmap::~Bitmap() { std::free(m_pixels.base); }
