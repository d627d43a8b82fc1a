#include "core/Bitmap.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "core/LargeBuffers.h"

namespace {

// The stride and the row count of a width x height picture, or false when either side
// is not positive or the bytes do not fit in size_t. StrideFor cannot overflow: a
// positive int32 times 3 plus 3 fits in 64 bits.
bool Layout(std::int32_t width, std::int32_t height, std::size_t& stride) {
    if (width <= 0 || height <= 0) return false;
    stride = PixelBuffer::StrideFor(width);
    return static_cast<std::size_t>(height) <= std::numeric_limits<std::size_t>::max() / stride;
}

}  // namespace

void Bitmap::Free::operator()(std::uint8_t* memory) const { std::free(memory); }

Bitmap::Bitmap(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return;  // an empty picture: nothing to hold
    std::size_t stride = 0;
    if (!Layout(width, height, stride)) throw std::bad_alloc();
    // Zeroed by calloc: the system hands out zeroed pages lazily, so memory that a
    // decoder never writes (rows an RLE stream skips) costs nothing until touched.
    m_memory.reset(static_cast<std::uint8_t*>(LargeBuffers::AllocateZeroed(static_cast<std::size_t>(height), stride)));
    if (!m_memory) throw std::bad_alloc();
    m_pixels.base = m_memory.get();
    m_pixels.width = width;
    m_pixels.height = height;
    m_pixels.stride = stride;
}

Bitmap::Bitmap(const PixelBuffer& source) : Bitmap(source.width, source.height) { CopyFrom(source); }

std::unique_ptr<Bitmap> Bitmap::Create(std::int32_t width, std::int32_t height) {
    std::size_t stride = 0;
    if (!Layout(width, height, stride)) return nullptr;
    try {
        return std::make_unique<Bitmap>(width, height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Bitmap::CopyFrom(const PixelBuffer& source) {
    const std::size_t row = static_cast<std::size_t>(m_pixels.width) * 3;
    for (std::int32_t y = 0; y < m_pixels.height; ++y) std::memcpy(m_pixels.Pixel(0, y), source.Pixel(0, y), row);
}
