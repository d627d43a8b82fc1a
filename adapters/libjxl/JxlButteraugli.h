#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/PixelBuffer.h"
#include "core/Status.h"
#include "lab/MetricCancel.h"

// Butteraugli, the perceptual distance, as libjxl computes it through its public API:
// no part of the metric is ours. The settings are those of libjxl's own comparison
// tool (butteraugli_main) at its default viewing conditions, so that a pair gives
// here the numbers the tool prints for the same pair as 8-bit sRGB PNG files. Built
// without libjxl, Available() is false and every Compare reports why.
class JxlButteraugli {
public:
    struct Result {
        // The largest value of the distance map: the tool's first line.
        double maxDistance = 0.0;
        // The tool's "3-norm": the mean of the map's 3-, 6- and 12-norms over pixels.
        double norm3 = 0.0;
        // With wantMap: width * height distances, rows as the picture is shown, top
        // row first; else empty.
        std::vector<float> map;
    };

    // True when this build has libjxl.
    static bool Available();
    // The libjxl version running ("0.7.0"); empty without libjxl.
    static std::string Version();

    // The distance from `original` to `distorted` (the same size, both sides
    // positive), computed on MOZARO_THREADS threads (CodecExecution): bands of rows on
    // threads of their own, or one call with libjxl's thread runner. The numbers and the map are the same, bit for bit, for every
    // thread count.
    static Status Compare(const PixelBuffer& original, const PixelBuffer& distorted, bool wantMap, Result* result);
    // The same on `threads` threads (at least 1).
    static Status Compare(const PixelBuffer& original, const PixelBuffer& distorted, bool wantMap, int threads,
                          Result* result);
    // The same, stopped by `cancel`: it is asked as each band of rows the pair is
    // compared in begins (see WorkingBytes), and every few milliseconds while the call
    // waits for its bands. When it says stop, MetricCancelled is thrown at once; the
    // library's call for a band cannot be cut short, so the bands that have begun
    // finish on their own threads and are dropped, and the next Compare waits for them
    // before it begins (their memory is not counted twice).
    static Status Compare(const PixelBuffer& original, const PixelBuffer& distorted, bool wantMap, int threads,
                          const MetricCancel& cancel, Result* result);
    // The same on MOZARO_THREADS threads.
    static Status Compare(const PixelBuffer& original, const PixelBuffer& distorted, bool wantMap,
                          const MetricCancel& cancel, Result* result);

    // The bytes one Compare of a width x height pair on `threads` threads takes at its
    // peak: the pictures as the library's packed rows, its working images, the map.
    // Compare refuses a pair whose bytes the process cannot have (core/MemoryRoom).
    static std::uint64_t WorkingBytes(std::int32_t width, std::int32_t height, int threads);
};
