#include "lab/window/LabMeasures.h"

#include <cstdlib>

namespace LabMeasures {

int DefaultGain(DiffMode mode) { return mode == DiffMode::Abs ? 8 : 1; }

namespace {

std::uint8_t ClampByte(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

// abs: |A - B| x gain per channel; signed: 128 + (B - A) x gain; both clamped to bytes.
bool Difference(const PixelBuffer& original, const PixelBuffer& result, DiffMode mode, int gain,
                const PixelBuffer& target, const RegionCoding::Rect& r) {
    if (mode == DiffMode::Ssim) return false;
    for (std::int32_t y = r.y; y < r.y + r.h; ++y) {
        const std::uint8_t* a = original.Pixel(r.x, y);
        const std::uint8_t* b = result.Pixel(r.x, y);
        std::uint8_t* out = target.Pixel(r.x, y);
        for (std::int32_t i = 0; i < r.w * 3; ++i) {
            const int d = static_cast<int>(b[i]) - static_cast<int>(a[i]);
            out[i] = mode == DiffMode::Abs ? ClampByte(std::abs(d) * gain) : ClampByte(128 + d * gain);
        }
    }
    return true;
}

Numbers Measure(const PixelBuffer&, const PixelBuffer&) { return Numbers{}; }

}  // namespace LabMeasures
