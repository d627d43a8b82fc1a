#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/PixelBuffer.h"
#include "core/RowSink.h"
#include "core/Status.h"

// A BMP save that runs beside the pass producing the pixels. Open writes the header
// and starts a writer thread; the pass reports runs of memory rows that hold their
// final bytes (Sink(), any order, any thread), and the writer appends the rows as
// soon as every row before them is in, since the file keeps the memory's row order
// (bottom-up). Finish writes what is left and puts the file in place. The file is the
// one BmpWriter::SaveFile writes, through the same OutputFile: nothing is left of a
// save that fails or is never finished. Into a device or FIFO, which cannot take
// bytes back, everything is written in Finish.
//
// With several copy threads (Open's last argument), rows reported once the file is
// mapped are copied into it by the thread that reports them, so a pass on many
// threads writes the file on all of them: the writer thread only reserves and maps
// the file, then copies the rows reported before that on that many threads. That is
// done for an unnamed temporary in memory (tmpfs) whose whole size could be reserved
// (the mapped pages then exist and nothing else can shorten the file); otherwise,
// and when mapping fails, the writer thread writes every row as above.
class BmpStreamWriter {
public:
    BmpStreamWriter();
    ~BmpStreamWriter();  // without a successful Finish: stops the writer, discards the file

    BmpStreamWriter(const BmpStreamWriter&) = delete;
    BmpStreamWriter& operator=(const BmpStreamWriter&) = delete;

    // Opens the output for `pixels` (kept alive and unmoved by the caller until
    // Finish) and starts writing. Fails with a reason as SaveFile gives.
    Status Open(const std::string& path, const PixelBuffer& pixels, int copyThreads = 1);
    // Rows [first, first + count) of the pixels are final. Thread-safe.
    void RowsReady(std::int32_t first, std::int32_t count);
    // A sink for a codec pass that calls RowsReady.
    RowSink Sink();
    // Every row is final now: writes the rest and commits. Fails with a reason.
    Status Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
