#pragma once

#include "core/PixelBuffer.h"

// A picture of where two pictures of the same size differ, written into `out` (same
// size):
//   Abs     |A - B| x gain per channel, clamped to 0..255 (default gain 8);
//   Signed  128 + (B - A) x gain per channel, clamped (default gain 1);
//   Ssim    the SSIM-Y map as grey, 255 x max(0, ssim); the 5-pixel border, where the
//           window does not fit, repeats the nearest value of the map. Needs pictures
//           of at least 11 x 11 (Ssim::Defined).
// Products are rounded to the nearest whole number, halves away from zero.
class DiffPicture {
public:
    enum class Mode { Abs, Signed, Ssim };
    static double DefaultGain(Mode mode) { return mode == Mode::Abs ? 8.0 : 1.0; }
    static void Make(const PixelBuffer& a, const PixelBuffer& b, Mode mode, double gain, const PixelBuffer& out,
                     int threads = 0);
};
