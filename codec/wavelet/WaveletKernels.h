#pragma once

#include <cstdint>

#include "core/CodecExecution.h"

// Kernels of the wavelet codec's tile path (WaveletTiles.h) for 4 levels: runs of
// whole 16 x 16 tiles side by side, decomposed, thresholded and reconstructed in place
// in a local copy, one value at a time (the scalar kernels) or in vector lanes.
// Integer arithmetic only; a lane wraps where a 32-bit integer would overflow, and no
// sample here comes near that (the threshold's sum is checked).

// A chunk: kRows rows of `width` samples per plane (width a multiple of 16, at most
// kMaxWidth), row y of plane k at rows[k] + y * stride.
struct WaveletChunk {
    static constexpr int kRows = 16;
    static constexpr int kMaxWidth = 64;
    std::int32_t* rows[3];
    int stride;
    int width;
    // protect[0] and protect[1]: -1 where the result in row 0 / row 8 lies in the low
    // band and must not be reset, 0 elsewhere (only tile columns 0 and 8 can be -1).
    const std::int32_t* protect[2];
    // The reset limit: positions with |sum - 384| < limit are reset, 0 <= limit.
    std::int32_t limit;
};

struct WaveletKernels {
    // Decompose, threshold, reconstruct. Returns 1 when a sample changed; 0 when none
    // did (the chunk is then left decomposed: its samples are the ones already in the
    // planes, so it is not written back); -1, with the chunk as it was, when some
    // result is beyond +-2^29 so that the three planes' sum might not fit 32 bits.
    int (*compressChunk)(const WaveletChunk& chunk);
    // The first width - width % 16 pixels of a memory row into the three planes' rows,
    // each byte as an integer 0..255 (the codec's construction); nullptr where the
    // plain loop serves.
    void (*loadRow)(const std::uint8_t* pixels, std::int32_t* p0, std::int32_t* p1, std::int32_t* p2,
                    std::int32_t width);
    // The same samples of the three planes' rows back into pixels, each clamped to
    // 0..255 (WriteBack); nullptr where the plain loop serves.
    void (*writeRow)(const std::int32_t* p0, const std::int32_t* p1, const std::int32_t* p2, std::uint8_t* pixels,
                     std::int32_t width);
};

// Each kernel file exports its kernels as one table. The scalar kernels serve
// SimdPath::Plain on any processor; the vector files exist only in x86-64 builds.
extern const WaveletKernels kWaveletKernelsScalar;
extern const WaveletKernels kWaveletKernelsSse2;
extern const WaveletKernels kWaveletKernelsAvx2;

// The kernels of a path (AVX-512 uses the AVX2 ones); nullptr for a vector path this
// build lacks.
const WaveletKernels* WaveletKernelsFor(CodecExecution::SimdPath path);
