#pragma once

#include <cstdint>

#include "core/PixelBuffer.h"

// One 8 x 8 block of the block codec, as a step at a given quality sees it: for each
// plane (Y, Cr, Cb) the samples, the coefficients before quantisation, the quantiser
// steps, the quantised coefficients, and the block the step gives back. Computed by
// the codec itself over the block alone (blocks are coded independently), so the
// numbers are the codec's own.
struct BlockInspection {
    struct Plane {
        float samples[64];       // plane values, level shift undone (row r, column c at 8r + c)
        bool present[64];        // false past the picture's right or top edge
        float coefficients[64];  // C(u) C(v) / 4 x the forward sum: the value the step divides
        double steps[64];        // quantiser step x scale
        float quantised[64];     // after quantisation (equal to coefficients at quality 100)
        int zeros = 0;           // quantised coefficients equal to 0
        // The step's pixels in this plane, converted as the samples are, and their
        // difference from the samples (0 past the edge).
        float reconstruction[64];
        float error[64];
    };
    Plane planes[3];          // Y, Cr, Cb
    std::int32_t column = 0;  // the block's grid position: column j, row i from memory row 0
    std::int32_t row = 0;
    bool quantised = true;  // false at quality 100 (scale 0)
    // The pixels the step writes into the block (blue, green, red; row r, column c at
    // 8r + c), as a step over the whole picture writes them there.
    std::uint8_t pixels[64][3] = {};
    // The block's rectangle: column, memory row, width, height (8 x 8 but at the
    // picture's right and top edges).
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // The block holding pixel (x, memory row y) of `pixels`, at `quality`.
    static BlockInspection Inspect(const PixelBuffer& pixels, std::int32_t x, std::int32_t y, std::int32_t quality);
};
