#pragma once

#include <algorithm>
#include <cstdint>

#include "core/Bitmap.h"

// Test pictures for the lab, each given by a formula so that an independent reference
// (scikit-image, at development time) could compute its numbers from the same
// formula. Pixel (x, y) is column x of memory row y; channel k is byte k (blue,
// green, red).
namespace LabPicture {

inline int PatternValue(int x, int y, int k, int seed) {
    return (x * 37 + y * 91 + k * 53 + (x * y) % 17 * 11 + seed) % 256;
}

// The pattern, and the same with every third pixel moved by up to +-40 and a few
// pixels by +60, +10 and -40 in the three channels, clamped.
inline void FillPair(Bitmap& a, Bitmap& b, int seed) {
    const PixelBuffer& pa = a.Pixels();
    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x)
            for (int k = 0; k < 3; ++k) {
                const int v = PatternValue(x, y, k, seed);
                int d = (x + y) % 3 == 0 ? (x * 13 + y * 7 + k * 5 + seed) % 81 - 40 : 0;
                if ((x * 5 + y) % 23 == 0) d = 60 - k * 50;
                a.Pixels().Pixel(x, y)[k] = static_cast<std::uint8_t>(v);
                b.Pixels().Pixel(x, y)[k] = static_cast<std::uint8_t>(std::clamp(v + d, 0, 255));
            }
}

// Smooth gradients with edges and a little texture: every coefficient gets work.
inline void FillScene(Bitmap& picture) {
    const PixelBuffer& p = picture.Pixels();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int k = 0; k < 3; ++k) {
                const int edge = ((x / 9 + y / 7) % 2) * 70;
                const int texture = (x * 7 + y * 13 + k * 29) % 11;
                p.Pixel(x, y)[k] =
                    static_cast<std::uint8_t>(std::clamp(40 + x * (k + 1) % 120 + y / 2 + edge + texture, 0, 255));
            }
}

// The 3 x 3 box mean of `source` into `out` (same size), per channel, rounded half
// up; the edge pixels repeated outward.
inline void FillBlur(const Bitmap& source, Bitmap& out) {
    const PixelBuffer& s = source.Pixels();
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int k = 0; k < 3; ++k) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += s.Pixel(std::clamp(x + dx, 0, s.width - 1), std::clamp(y + dy, 0, s.height - 1))[k];
                out.Pixels().Pixel(x, y)[k] = static_cast<std::uint8_t>((sum + 4) / 9);
            }
}

}  // namespace LabPicture
