#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/CodecMemory.h"
#include "core/PixelBuffer.h"

// Pixel memory of the lab's own, in the PixelBuffer layout: a working copy of a
// picture that a codec may overwrite.
class OwnedPicture {
public:
    // Zeroed memory from CodecMemory, so that the program's large-buffer hook (huge
    // pages) covers it like the codecs' own buffers: the SSIM pass walks down such
    // pictures in narrow strips, one page per row with small pages. Throws
    // std::bad_alloc when the memory cannot be had.
    OwnedPicture(std::int32_t width, std::int32_t height)
        : m_memory(static_cast<std::uint8_t*>(
              CodecMemory::AllocateZeroed(PixelBuffer::StrideFor(width) * static_cast<std::size_t>(height), 1))) {
        if (m_memory == nullptr && width > 0 && height > 0) throw std::bad_alloc();
        m_buffer.base = m_memory.get();
        m_buffer.width = width;
        m_buffer.height = height;
        m_buffer.stride = PixelBuffer::StrideFor(width);
    }
    explicit OwnedPicture(const PixelBuffer& source) : OwnedPicture(source.width, source.height) { CopyFrom(source); }

    OwnedPicture(const OwnedPicture&) = delete;
    OwnedPicture& operator=(const OwnedPicture&) = delete;

    const PixelBuffer& Buffer() const { return m_buffer; }

    // The pixels of a picture of the same size (any stride).
    void CopyFrom(const PixelBuffer& source) {
        const std::size_t row = static_cast<std::size_t>(m_buffer.width) * 3;
        for (std::int32_t y = 0; y < m_buffer.height; ++y) std::memcpy(m_buffer.Pixel(0, y), source.Pixel(0, y), row);
    }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t[], Free> m_memory;
    PixelBuffer m_buffer;
};
