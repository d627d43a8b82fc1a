#pragma once

#include <cstdint>

#include "core/CodecExecution.h"
#include "lab/SsimStrip.h"
#include "lab/Ssimulacra2Rows.h"

// The lab's vector kernels: the SSIM pass's strips, the rows of the sample
// statistics and SSIMULACRA 2.1's rows and strips. One body (SsimStripBody.inl,
// MetricRowBody.inl, Ssimulacra2RowsBody.inl) is compiled once per
// vector path with that path's instruction set, and each of those files exports its
// kernels as one table; the path comes from CodecExecution, so MOZARO_SIMD governs
// these as it governs the codecs'. Every path gives the same bits. Internal to the
// lab's core (Ssim.cpp, Metrics.cpp, Ssimulacra2.cpp) and its tests.

// What one or more rows of two pictures differ by. The integer sums are exact; sseY
// adds each row's Y errors in a fixed order (MetricRowBody.inl).
struct MetricRowStats {
    // Squared differences per stored channel (blue, green, red): whole numbers, exact.
    std::uint64_t sse[3] = {0, 0, 0};
    double sseY = 0.0;
    int maxAbs = 0;
    std::int64_t changed = 0;
};

struct MetricKernels {
    // Task `task` of an SSIM pass: output rows [o0, o1) of strip `strip` (SsimStrip.h).
    void (*ssimStrip)(const SsimStrip::Job& job, int o0, int o1, int strip, int task);
    // One row of `width` pixels of a and b (3 bytes each) into `stats`; d (3 x width
    // ints) and e (width doubles) are the caller's working rows.
    void (*metricRow)(const std::uint8_t* a, const std::uint8_t* b, int width, int* d, double* e,
                      MetricRowStats& stats);
    // SSIMULACRA 2.1 (Ssimulacra2Rows.h): row y made from both pictures' linear rows a
    // and b and blurred along x into the ring (`values` and `planes`: the caller's
    // working rows); and steps n0 .. n1 - 1 of strip j's blur along y with its maps'
    // sums.
    void (*ssimulacra2Row)(const Ssimulacra2Rows::Sweep& sweep, int y, const float* a, const float* b, float* values,
                           float* planes);
    void (*ssimulacra2Strip)(const Ssimulacra2Rows::Sweep& sweep, int strip, int n0, int n1);
};

// The plain kernels serve the plain path and the SSE2 path (the instruction set every
// x86-64 build starts from); the wider ones exist only in x86-64 builds.
extern const MetricKernels kMetricKernelsPlain;
extern const MetricKernels kMetricKernelsAvx2;
extern const MetricKernels kMetricKernelsAvx512;

// The kernels of a path. A path this build or the processor lacks, and the AVX paths
// on a processor without FMA (the SSIM window's fused multiply-adds), get the plain
// kernels.
const MetricKernels& MetricKernelsFor(CodecExecution::SimdPath path);
