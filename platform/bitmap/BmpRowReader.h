#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "core/PixelBuffer.h"
#include "platform/bitmap/ByteSource.h"

// The pixel rows of an opened BMP file left to be read when they are first needed
// (BmpReader::LoadFile with deferred rows), for a file whose rows are the pixel
// memory's rows byte for byte: 24 bits, no compression, bottom-up. Each row is read
// straight into its place once, with its padding bytes then zeroed, as the whole
// load does it.
class BmpRowReader {
public:
    // `source` holds the file; its pixel data starts at `pixelOffset`, and the
    // header check has shown that every row but the last one's padding is there.
    BmpRowReader(std::unique_ptr<ByteSource> source, std::uint64_t pixelOffset, const PixelBuffer& pixels);
    // Stops a read-ahead early and waits for it.
    ~BmpRowReader();

    BmpRowReader(const BmpRowReader&) = delete;
    BmpRowReader& operator=(const BmpRowReader&) = delete;

    // Reads the memory rows among [first, first + count) that are not read yet, and
    // waits for those that another thread is reading. Calls may come from several
    // threads at once. A failed read (the file shrank, an I/O error) leaves its rows
    // zero and is reported by Finish.
    void Read(std::int32_t first, std::int32_t count);
    // Starts reading every row, from memory row 0 up, on a thread of its own, so that
    // a pass on few threads that takes rows in that order finds them read. Without a
    // thread to spare it does nothing: the rows are then read when needed.
    void ReadAhead();
    // Reads every row not read yet; fails with "cannot read file" when any read
    // failed.
    Status Finish();

private:
    enum State : int { kUnread, kReading, kDone };

    void Join();

    std::unique_ptr<ByteSource> m_source;
    std::uint64_t m_pixelOffset;
    PixelBuffer m_pixels;
    std::unique_ptr<std::atomic<int>[]> m_state;  // per memory row
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_stop{false};
    std::thread m_ahead;
};
