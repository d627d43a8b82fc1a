#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/PixelBuffer.h"

// Pixel memory of the lab's own, in the PixelBuffer layout: a working copy of a
// picture that a codec may overwrite.
class OwnedPicture {
public:
    OwnedPicture(std::int32_t width, std::int32_t height)
        : m_memory(PixelBuffer::StrideFor(width) * static_cast<std::size_t>(height)) {
        m_buffer.base = m_memory.data();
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
    std::vector<std::uint8_t> m_memory;
    PixelBuffer m_buffer;
};
