#pragma once

#include <cstdint>

// The plain loops of the wavelet codec's row copies between pixels and planes, used
// by the plain path, by paths without row kernels, and for the ends of rows that the
// row kernels leave.
namespace WaveletRows {

inline std::uint8_t Clamp(std::int32_t v) { return static_cast<std::uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v)); }

inline void Load(const std::uint8_t* pixel, std::int32_t* p0, std::int32_t* p1, std::int32_t* p2, std::int32_t from,
                 std::int32_t width) {
    for (std::int32_t x = from; x < width; ++x) {
        p0[x] = pixel[3 * x];
        p1[x] = pixel[3 * x + 1];
        p2[x] = pixel[3 * x + 2];
    }
}

inline void Write(const std::int32_t* p0, const std::int32_t* p1, const std::int32_t* p2, std::uint8_t* pixel,
                  std::int32_t from, std::int32_t width) {
    for (std::int32_t x = from; x < width; ++x) {
        pixel[3 * x] = Clamp(p0[x]);
        pixel[3 * x + 1] = Clamp(p1[x]);
        pixel[3 * x + 2] = Clamp(p2[x]);
    }
}

}  // namespace WaveletRows
