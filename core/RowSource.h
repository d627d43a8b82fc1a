#pragma once

#include <cstdint>

// Called by a pass before it first reads memory rows of the pixels, so that whoever
// supplies them (the runner's file reader) can fill them just in time, on the thread
// that is about to use them. Within one pass the calls name disjoint runs of rows;
// they come from the pass's worker threads in any order, and must not throw. An
// empty source is never called.
struct RowSource {
    void (*need)(void* context, std::int32_t firstRow, std::int32_t rowCount) = nullptr;
    void* context = nullptr;

    void operator()(std::int32_t firstRow, std::int32_t rowCount) const {
        if (need != nullptr) need(context, firstRow, rowCount);
    }
};
