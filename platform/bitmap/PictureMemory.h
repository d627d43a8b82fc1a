#pragma once

#include <cstdint>

// What opening a picture will cost in memory, and whether the process may have it,
// so that a file declaring a huge picture is refused before anything is allocated.
// (A few bytes of RLE may legally declare 16 000 x 16 000 pixels: the pixels that the
// stream never sets are black.)
class PictureMemory {
public:
    // The codecs that will be built over the picture, and the number of threads
    // they will run on (CodecExecution::ThreadsFromEnvironment()).
    struct Codecs {
        bool block = false;
        bool wavelet = false;
        int threads = 1;
        // Working memory some callers keep beside the codecs (the lab's sweeps and
        // generations): further 24-bit pictures of the same size, and the block
        // codec's forward sums held apart (as large as the block codec's storage).
        int copies = 0;
        bool blockSums = false;
    };

    // Bytes of memory for a width x height picture (both positive): its 24-bit pixel
    // memory, the storage of each codec in `codecs` and the working memory it names.
    static std::uint64_t Need(std::int32_t width, std::int32_t height, Codecs codecs);

    // Address space that running codecs takes beyond their storage: one stack per
    // thread. Zero without codecs.
    static std::uint64_t ThreadStacks(Codecs codecs);

    // True when Need fits in the system's available memory plus free swap, and Need
    // plus ThreadStacks fits in what RLIMIT_AS leaves beside the address space in use
    // and in what RLIMIT_DATA leaves beside the data in use. A figure that cannot be
    // read does not limit.
    static bool Fits(std::int32_t width, std::int32_t height, Codecs codecs);

    // The largest Need that Fits allows with these codecs now: the least of those
    // three rooms, the thread stacks taken off the last two. The maximum value when no
    // figure limits. For a reader that learns a picture's size only as it decodes, to
    // cap what it may allocate.
    static std::uint64_t Room(Codecs codecs);
};
