#pragma once

#include <cstdint>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/HeatMap.h"

// One plane of a picture, for looking at it alone: R, G or B as stored, or Y, Cr and
// Cb of the lab's own conversion. Y is the metrics' luma, 0.299 R + 0.587 G + 0.114 B
// in double (the same expression PSNR-Y and SSIM-Y take); Cr and Cb are the
// full-range colour differences around that same Y, (R - Y) / 1.402 + 128 and
// (B - Y) / 1.772 + 128, so that each runs over 0..255 as Y does. (Neither codec
// codes these planes: the wavelet codec codes R, G and B, the block codec its own
// Y, Cr and Cb.)
class PlanePicture {
public:
    enum class Plane { Rgb, R, G, B, Y, Cr, Cb };

    // The plane's value at one pixel (blue, green, red bytes); Rgb gives Y.
    static double Value(Plane plane, const std::uint8_t* bgr);

    // The plane as a grey picture into `out` (same size): each channel the value
    // rounded to the nearest whole number (halves up) and clamped to 0..255. Rgb
    // copies the picture.
    static void Grey(const PixelBuffer& picture, Plane plane, const PixelBuffer& out);

    // |a - b| of the plane's values at each pixel, row 0 the picture's top row (as
    // HeatMap takes its values); for Rgb the largest of the three channels'.
    static std::vector<float> Difference(const PixelBuffer& a, const PixelBuffer& b, Plane plane);

    // The difference's colours: 0 black, then 1, 2, 4 and 8 levels through blue,
    // green, yellow and red, 16 or more white.
    static constexpr HeatMap::Scale kDifferenceScale{{0.0, 1.0, 2.0, 4.0, 8.0, 16.0}};
};
