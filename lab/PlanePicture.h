#pragma once

#include <cstdint>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/HeatMap.h"

// One plane of a picture, for looking at it alone: R, G or B as stored, Y, Cr and Cb
// of the lab's own conversion, or the block codec's own Y, Cr and Cb. Y is the metrics' luma, 0.299 R + 0.587 G + 0.114 B
// in double (the same expression PSNR-Y and SSIM-Y take); Cr and Cb are the
// full-range colour differences around that same Y, (R - Y) / 1.402 + 128 and
// (B - Y) / 1.772 + 128, so that each runs over 0..255 as Y does. Neither codec codes
// these: the wavelet codec codes R, G and B, and the block codec its own planes,
// ForwardConvert's values with the level shift undone (the readout's Y/Cr/Cb).
class PlanePicture {
public:
    enum class Plane { Rgb, R, G, B, Y, Cr, Cb, CodecY, CodecCr, CodecCb };

    // The plane's value at one pixel (blue, green, red bytes); Rgb gives Y.
    static double Value(Plane plane, const std::uint8_t* bgr);

    // What the grey picture adds to a plane's value: 0 but for the block codec's
    // planes, whose values do not run over 0..255. Its Y, 0.3 R - 0.6 G + 0.1 B, runs
    // from -153 to 102 (+153 puts it at 0..255); its Cr from -15.44 to 207.69 (+16)
    // and its Cb from -37.75 to 191.75 (+38).
    static double GreyOffset(Plane plane);

    // The plane as a grey picture into `out` (same size): each channel the value plus
    // GreyOffset, rounded to the nearest whole number (halves up) and clamped to
    // 0..255. Rgb copies the picture.
    static void Grey(const PixelBuffer& picture, Plane plane, const PixelBuffer& out);

    // |a - b| of the plane's values at each pixel, row 0 the picture's top row (as
    // HeatMap takes its values); for Rgb the largest of the three channels'.
    static std::vector<float> Difference(const PixelBuffer& a, const PixelBuffer& b, Plane plane);

    // The difference's colours: 0 black, then 1, 2, 4 and 8 levels through blue,
    // green, yellow and red, 16 or more white.
    static constexpr HeatMap::Scale kDifferenceScale{{0.0, 1.0, 2.0, 4.0, 8.0, 16.0}};
};
