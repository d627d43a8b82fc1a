#pragma once

#include <cstdint>

// Told by a pass that writes pixels when memory rows hold their final bytes, so that
// a consumer (the file writer) can use them while the pass still produces others. A
// pass calls it once per row, for runs of rows in any order and from its worker
// threads, after it has written the last byte of those rows and before it returns.
// The consumer must be thread-safe. An empty sink is never called.
struct RowSink {
    void (*ready)(void* context, std::int32_t firstRow, std::int32_t rowCount) = nullptr;
    void* context = nullptr;

    void operator()(std::int32_t firstRow, std::int32_t rowCount) const {
        if (ready != nullptr) ready(context, firstRow, rowCount);
    }
};
