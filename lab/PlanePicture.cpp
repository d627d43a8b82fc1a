/*
 * Turns a picture of blue, green, red bytes into a single plane, either as a grey picture to look
 * at or as a map of how far two pictures differ. Grey and Difference both walk the pixels row by
 * row and take each plane value from Value, so the view and the map agree on what a plane is.
 * Whole-colour mode bypasses Value in both: Grey copies the bytes and Difference compares the
 * channels directly. Nothing is kept between calls.
 */
#include "lab/PlanePicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "codec/block/ColourConversion.h"

double PlanePicture::Value(Plane plane, const std::uint8_t* p) {
    // The metrics' Y: the same products, added in the same order.
    const double y = 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
    switch (plane) {
    case Plane::R: return p[2];
    case Plane::G: return p[1];
    case Plane::B: return p[0];
    case Plane::Cr: return (p[2] - y) / 1.402 + 128.0;
    case Plane::Cb: return (p[0] - y) / 1.772 + 128.0;
    // Adding 128 undoes the converter's level shift; the result can still be negative, which is
    // why Grey needs GreyOffset.
    case Plane::CodecY: return static_cast<double>(ForwardConvert(p[0], p[1], p[2]).y) + 128.0;
    case Plane::CodecCr: return static_cast<double>(ForwardConvert(p[0], p[1], p[2]).cr) + 128.0;
    case Plane::CodecCb: return static_cast<double>(ForwardConvert(p[0], p[1], p[2]).cb) + 128.0;
    case Plane::Rgb:
    case Plane::Y: break;
    }
    return y;
}

double PlanePicture::GreyOffset(Plane plane) {
    switch (plane) {
    case Plane::CodecY: return 153.0;
    case Plane::CodecCr: return 16.0;
    case Plane::CodecCb: return 38.0;
    default: return 0.0;
    }
}

void PlanePicture::Grey(const PixelBuffer& picture, Plane plane, const PixelBuffer& out) {
    for (std::int32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* in = picture.Pixel(0, y);
        std::uint8_t* o = out.Pixel(0, y);
        if (plane == Plane::Rgb) {
            // Copies the pixel bytes alone, row by row, as the two strides may differ.
            std::copy_n(in, 3 * static_cast<std::size_t>(picture.width), o);
            continue;
        }
        const double offset = GreyOffset(plane);
        for (std::int32_t x = 0; x < picture.width; ++x) {
            // The clamp must come before the cast to a byte: pure red in Cr is 178.755 / 1.402 +
            // 128 = 255.5, which the rounding lifts to about 256.
            const double v = std::clamp(std::floor(Value(plane, in + 3 * x) + offset + 0.5), 0.0, 255.0);
            o[3 * x] = o[3 * x + 1] = o[3 * x + 2] = static_cast<std::uint8_t>(v);
        }
    }
}

std::vector<float> PlanePicture::Difference(const PixelBuffer& a, const PixelBuffer& b, Plane plane) {
    std::vector<float> values(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
    for (std::int32_t row = 0; row < a.height; ++row) {
        const std::int32_t y = a.height - 1 - row;  // the values run from the top row
        const std::uint8_t* pa = a.Pixel(0, y);
        const std::uint8_t* pb = b.Pixel(0, y);
        float* v = values.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(a.width);
        for (std::int32_t x = 0; x < a.width; ++x) {
            const std::uint8_t* ca = pa + 3 * x;
            const std::uint8_t* cb = pb + 3 * x;
            if (plane == Plane::Rgb) {
                const int d = std::max({std::abs(ca[0] - cb[0]), std::abs(ca[1] - cb[1]), std::abs(ca[2] - cb[2])});
                v[x] = static_cast<float>(d);
            } else {
                // Taken before any rounding, so differences below one level survive. GreyOffset is
                // left out because it would cancel.
                v[x] = static_cast<float>(std::abs(Value(plane, ca) - Value(plane, cb)));
            }
        }
    }
    return values;
}
