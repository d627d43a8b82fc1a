#pragma once

#include <cstdint>
#include <memory>

#include "core/Bitmap.h"

// A w x h picture of gradients, edges and some noise, so that every coefficient, band
// and block of a codec gets work: `seed` steepens the gradients, `shift` moves every
// value (both 0 for the plain picture). The same picture on every call.
inline std::unique_ptr<Bitmap> GradientsEdgesNoise(int w, int h, int seed = 0, int shift = 0) {
    auto bitmap = Bitmap::Create(w, h);
    const PixelBuffer& px = bitmap->Pixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                px.Pixel(x, y)[k] =
                    static_cast<std::uint8_t>((x * (k + 2 + seed) + y * 3 + ((x / 5 + y / 3) % 2) * 90 +
                                               (x * 7919 + y * 104729 + k * 31) % 23 + shift) %
                                              256);
    return bitmap;
}
