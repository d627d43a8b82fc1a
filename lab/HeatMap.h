#pragma once

#include <cstdint>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/Ssimulacra2.h"

// A map of one value per pixel (width x height, row 0 the picture's top row) drawn in
// false colour: the colour runs through fixed stops, linearly between them, black at
// the first stop through blue, green and yellow to red and white at the last; values
// beyond the last stop are white. Each map's stops are fixed, so one colour means one
// value in every picture (the key in --help says which).
class HeatMap {
public:
    struct Scale {
        // Six increasing values: black, blue, green, yellow, red, white.
        double stops[6];
    };
    // Butteraugli's distance: 0, 0.5, 1 (about the smallest visible difference), 2,
    // 4 and 8 or more.
    static constexpr Scale kButteraugli{{0.0, 0.5, 1.0, 2.0, 4.0, 8.0}};
    // SSIMULACRA 2.1's full-scale error maps combined (see --help): 0, 0.01, 0.02,
    // 0.05, 0.1 and 0.2 or more.
    static constexpr Scale kSsimulacra2{{0.0, 0.01, 0.02, 0.05, 0.1, 0.2}};

    // SSIMULACRA 2.1's nine full-scale error maps (X, Y and B; SSIM error, ringing and
    // blur) as one: the largest of the nine at each pixel, so a pixel is as bad as its
    // worst kind of error. The map --diff-mode=ssimulacra2 and the lab window draw.
    static std::vector<float> Ssimulacra2Map(const Ssimulacra2::Maps& maps);

    // Draws `values` into `out` (the same size; memory rows bottom-up, as every
    // PixelBuffer). Colour channels are rounded to the nearest whole number.
    static void Draw(const std::vector<float>& values, const Scale& scale, const PixelBuffer& out);

    // The colour of one value, as blue, green, red.
    static void Colour(double value, const Scale& scale, std::uint8_t bgr[3]);
};
