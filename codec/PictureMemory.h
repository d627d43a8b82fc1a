#pragma once

#include <cstdint>

#include "core/MemoryRoom.h"

// What a picture will cost in memory with the codecs and working copies a caller
// builds over it, and whether the process may have that (core/MemoryRoom), so that a
// picture whose size is legal but too large is refused before anything is allocated.
// Each codec states its own storage (CBlockCodec::StorageBytes,
// CWaveletCodec::StorageBytes); every reader of pictures asks Question(codecs).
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

    // True when Need fits in what the process may have, with ThreadStacks beside it
    // (MemoryRoom::Room).
    static bool Fits(std::int32_t width, std::int32_t height, Codecs codecs);

    // The largest Need that Fits allows with these codecs now. For a reader that learns
    // a picture's size only as it decodes, to cap what it may allocate.
    static std::uint64_t Room(Codecs codecs);

    // Fits as the question a picture reader asks before it allocates.
    static MemoryRoom::PictureFits Question(Codecs codecs);
};
