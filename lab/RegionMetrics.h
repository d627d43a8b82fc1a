#pragma once

#include <cstdint>
#include <memory>

#include "core/Bitmap.h"
#include "lab/Metrics.h"

// The metrics of one rectangle of two pictures of the same size: the rectangle of each
// copied out as a picture of its own, then measured as Metrics::Measure measures any
// pair, so the numbers are those mozaro-cli --compare gives for the two crops. The
// metrics a small rectangle cannot have (SSIM below 11 x 11, MS-SSIM below 161 x 161,
// SSIMULACRA 2.1 below 8 x 8) stay empty, as for a small picture.
class RegionMetrics {
public:
    // Column x, memory row y (from the bottom) of the corner nearest memory row 0.
    struct Rect {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool Empty() const { return width <= 0 || height <= 0; }
    };
    // The part of `rect` inside a width x height picture (empty when none).
    static Rect Clip(const Rect& rect, std::int32_t width, std::int32_t height);
    // A copy of that part of the picture; null when it cannot be had or is empty.
    static std::unique_ptr<Bitmap> Crop(const PixelBuffer& picture, const Rect& rect);
    // Throws std::invalid_argument for a rectangle outside the pictures,
    // std::bad_alloc when the copies cannot be had, and what Metrics::Measure throws.
    static Metrics Measure(const PixelBuffer& reference, const PixelBuffer& test, const Rect& rect, int threads = 0,
                           const MetricChoice& choice = {}, const MetricCancel& cancel = MetricCancel());
};
