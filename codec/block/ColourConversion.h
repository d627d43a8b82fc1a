#pragma once

#include <cstdint>

// The block codec's colour conversion between a pixel (blue, green, red bytes) and its
// three plane values. The two directions are not an exact pair: the plane values pass
// through floats around the level shift and the inverse truncates, so a pixel sent
// forward and straight back comes back unchanged or with channels exactly one lower.

struct PlaneValues {
    float y;
    float cr;
    float cb;
};

// Forward conversion with the level shift: Y, Cr and Cb in double, each stored as a
// float, then 128 subtracted and the difference stored as a float again. Note the
// green term is subtracted; the inverse solves this same equation for green.
inline PlaneValues ForwardConvert(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    const double b = blue;
    const double g = green;
    const double r = red;
    const double y = 0.3 * r - 0.6 * g + 0.1 * b;
    const double cr = (r - y) * 0.625 + 0.5;
    const double cb = (b - y + 1.0) * 0.5;
    // Subtracting 128 in double from a float and rounding to float equals the float
    // subtraction: double holds every such difference exactly.
    return PlaneValues{static_cast<float>(static_cast<double>(static_cast<float>(y)) - 128.0),
                       static_cast<float>(static_cast<double>(static_cast<float>(cr)) - 128.0),
                       static_cast<float>(static_cast<double>(static_cast<float>(cb)) - 128.0)};
}

// A channel value to a byte: above 255 gives 255, below 0 gives 0, otherwise truncated
// toward zero.
inline std::uint8_t ClampToByte(double v) {
    if (v > 255.0) return 255;
    if (v < 0.0) return 0;
    return static_cast<std::uint8_t>(static_cast<int>(v));
}

// Inverse conversion of reconstructed plane values into the pixel bytes out[0..2]
// (blue, green, red). Blue and red in double; green from the unclamped blue and red
// with the float constants 0.3f, 0.1f and 1.66667f, rounded to float.
inline void InverseConvert(float y, float cr, float cb, std::uint8_t* out) {
    const double yp = static_cast<float>(static_cast<double>(y) + 128.0);
    const double crp = static_cast<float>(static_cast<double>(cr) + 128.0);
    const double cbp = static_cast<float>(static_cast<double>(cb) + 128.0);
    const double b = (cbp - 0.5) * 2.0 + yp;
    const double r = (crp - 0.5) * 1.6 + yp;
    const float g = static_cast<float>((r * static_cast<double>(0.3f) + b * static_cast<double>(0.1f) - yp) *
                                       static_cast<double>(1.66667f));
    out[0] = ClampToByte(b);
    out[1] = ClampToByte(g);
    out[2] = ClampToByte(r);
}
