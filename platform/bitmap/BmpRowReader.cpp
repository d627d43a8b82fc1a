#include "platform/bitmap/BmpRowReader.h"

#include <algorithm>
#include <cstring>
#include <system_error>

BmpRowReader::BmpRowReader(std::unique_ptr<ByteSource> source, std::uint64_t pixelOffset, const PixelBuffer& pixels)
    : m_source(std::move(source)), m_pixelOffset(pixelOffset), m_pixels(pixels),
      m_state(new std::atomic<int>[static_cast<std::size_t>(pixels.height)])
{
    for (std::int32_t y = 0; y < pixels.height; ++y) m_state[static_cast<std::size_t>(y)].store(kUnread);
}

BmpRowReader::~BmpRowReader()
{
    m_stop.store(true);
    Join();
}

void BmpRowReader::Read(std::int32_t first, std::int32_t count)
{
    const std::int32_t begin = std::max(first, 0);
    const std::int32_t end = std::min(first + count, m_pixels.height);
    const std::size_t used = static_cast<std::size_t>(m_pixels.width) * 3;
    // The bytes the file holds: all of every row but the last one's padding.
    const std::uint64_t present = m_source->Size() - m_pixelOffset;
    auto claim = [this](std::int32_t y) {
        int unread = kUnread;
        return m_state[static_cast<std::size_t>(y)].compare_exchange_strong(unread, kReading);
    };
    for (std::int32_t y = begin; y < end;) {
        if (!claim(y)) {
            ++y;
            continue;
        }
        // A run of unread rows, read with one call.
        std::int32_t last = y + 1;
        while (last < end && claim(last)) ++last;
        const std::uint64_t offset = static_cast<std::uint64_t>(y) * m_pixels.stride;
        const std::uint64_t want = static_cast<std::uint64_t>(last - y) * m_pixels.stride;
        const std::uint64_t have = std::min(want, present - std::min(present, offset));
        if (!m_source->ReadAt(m_pixelOffset + offset, m_pixels.Pixel(0, y), static_cast<std::size_t>(have))) {
            m_failed.store(true);
        }
        if (used != m_pixels.stride) {  // a file's padding bytes may hold anything
            for (std::int32_t r = y; r < last; ++r) std::memset(m_pixels.Pixel(0, r) + used, 0, m_pixels.stride - used);
        }
        // Released: whoever sees kDone sees the row's bytes.
        for (std::int32_t r = y; r < last; ++r) {
            m_state[static_cast<std::size_t>(r)].store(kDone, std::memory_order_release);
            m_state[static_cast<std::size_t>(r)].notify_all();
        }
        y = last;
    }
    // Every row of the range is now being read or read; wait for those another
    // thread is still reading.
    for (std::int32_t y = begin; y < end; ++y)
        m_state[static_cast<std::size_t>(y)].wait(kReading, std::memory_order_acquire);
}

void BmpRowReader::ReadAhead()
{
    if (m_ahead.joinable()) return;
    // Runs of 32 rows: one read call each, and a pass waiting for its first rows
    // waits for one such run only.
    constexpr std::int32_t kRunRows = 32;
    try {
        m_ahead = std::thread([this] {
            for (std::int32_t y = 0; y < m_pixels.height && !m_stop.load(std::memory_order_relaxed); y += kRunRows) {
                Read(y, kRunRows);
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: every row is read by whoever needs it first.
    }
}

void BmpRowReader::Join()
{
    if (m_ahead.joinable()) m_ahead.join();
}

Status BmpRowReader::Finish()
{
    Read(0, m_pixels.height);
    Join();
    if (!m_failed.load()) return {};
    return Status::Error("cannot read file");
}
