#pragma once

#include <cstdint>
#include <optional>

#include "codec/PixelBuffer.h"
#include "lab/window/RegionCoding.h"

// What the window shows about a result, in one place: the difference pictures and the
// numbers. The definitions are the command line's (--diff modes, --report); this file
// only hands the window's pictures to the code that computes them.
namespace LabMeasures {

enum class DiffMode { Abs, Signed, Ssim };

// The gain used when none is chosen: 8 for abs, 1 for signed (the command line's).
int DefaultGain(DiffMode mode);

// Writes rectangle `r` of the difference picture of `result` against `original` into
// `target` (all the same size). Returns false where the mode is not available.
bool Difference(const PixelBuffer& original, const PixelBuffer& result, DiffMode mode, int gain,
                const PixelBuffer& target, const RegionCoding::Rect& r);

struct Numbers {
    bool available = false;  // false: the metrics are not available in this build
    bool identical = false;
    double mse = 0;
    int maxError = 0;
    std::int64_t changedPixels = 0;
    double psnr = 0, psnrR = 0, psnrG = 0, psnrB = 0, psnrY = 0;  // dB; infinite when identical
    std::optional<double> ssimY, ssimRgb;                          // none below 11 x 11
};

Numbers Measure(const PixelBuffer& original, const PixelBuffer& result);

}  // namespace LabMeasures
