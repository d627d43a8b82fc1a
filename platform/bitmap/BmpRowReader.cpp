#include "platform/bitmap/BmpRowReader.h"

#include <algorithm>
#include <cstring>

BmpRowReader::BmpRowReader(std::unique_ptr<ByteSource> source, std::uint64_t pixelOffset, const PixelBuffer& pixels)
    : m_source(std::move(source)), m_pixelOffset(pixelOffset), m_pixels(pixels),
      m_read(new std::atomic<bool>[static_cast<std::size_t>(pixels.height)])
{
    for (std::int32_t y = 0; y < pixels.height; ++y) m_read[static_cast<std::size_t>(y)].store(false);
}

void BmpRowReader::Read(std::int32_t first, std::int32_t count)
{
    const std::int32_t end = std::min(first + count, m_pixels.height);
    const std::size_t used = static_cast<std::size_t>(m_pixels.width) * 3;
    // The bytes the file holds: all of every row but the last one's padding.
    const std::uint64_t present = m_source->Size() - m_pixelOffset;
    for (std::int32_t y = std::max(first, 0); y < end;) {
        if (m_read[static_cast<std::size_t>(y)].exchange(true)) {
            ++y;
            continue;
        }
        // A run of unread rows, read with one call.
        std::int32_t last = y + 1;
        while (last < end && !m_read[static_cast<std::size_t>(last)].exchange(true)) ++last;
        const std::uint64_t offset = static_cast<std::uint64_t>(y) * m_pixels.stride;
        const std::uint64_t want = static_cast<std::uint64_t>(last - y) * m_pixels.stride;
        const std::uint64_t have = std::min(want, present - std::min(present, offset));
        if (!m_source->ReadAt(m_pixelOffset + offset, m_pixels.Pixel(0, y), static_cast<std::size_t>(have))) {
            m_failed.store(true);
        }
        if (used != m_pixels.stride) {  // a file's padding bytes may hold anything
            for (std::int32_t r = y; r < last; ++r) std::memset(m_pixels.Pixel(0, r) + used, 0, m_pixels.stride - used);
        }
        y = last;
    }
}

bool BmpRowReader::Finish(std::string* error)
{
    Read(0, m_pixels.height);
    if (!m_failed.load()) return true;
    *error = "cannot read file";
    return false;
}
