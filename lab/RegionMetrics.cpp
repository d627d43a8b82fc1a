/*
 * Measures one rectangle of two pictures by copying it out of each and handing the copies to the
 * general metrics. Clip trims the rectangle to the picture, Crop copies what is left, and Measure
 * runs both crops and turns their failures into exceptions.
 */
#include "lab/RegionMetrics.h"

#include <algorithm>
#include <new>
#include <stdexcept>

RegionMetrics::Rect RegionMetrics::Clip(const Rect& rect, std::int32_t width, std::int32_t height) {
    const std::int64_t x0 = std::max<std::int64_t>(0, rect.x);
    const std::int64_t y0 = std::max<std::int64_t>(0, rect.y);
    // Widened to 64 bits before adding, as x + width could overflow 32. With x = -5 and width 20
    // in a picture 100 wide, x0 is 0 and x1 is 15, leaving 15 columns.
    const std::int64_t x1 = std::min<std::int64_t>(width, std::int64_t{rect.x} + rect.width);
    const std::int64_t y1 = std::min<std::int64_t>(height, std::int64_t{rect.y} + rect.height);
    if (x1 <= x0 || y1 <= y0) return Rect{};
    return Rect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1 - x0),
                static_cast<std::int32_t>(y1 - y0)};
}

std::unique_ptr<Bitmap> RegionMetrics::Crop(const PixelBuffer& picture, const Rect& rect) {
    const Rect r = Clip(rect, picture.width, picture.height);
    if (r.Empty()) return nullptr;
    std::unique_ptr<Bitmap> out = Bitmap::Create(r.width, r.height);
    if (!out) return nullptr;
    for (std::int32_t y = 0; y < r.height; ++y)
        std::copy_n(picture.Pixel(r.x, r.y + y), 3 * static_cast<std::size_t>(r.width), out->Pixels().Pixel(0, y));
    return out;
}

Metrics RegionMetrics::Measure(const PixelBuffer& reference, const PixelBuffer& test, const Rect& rect, int threads,
                               const MetricChoice& choice, const MetricCancel& cancel) {
    // Crop gives null for an empty region too, so testing that first lets a null below mean failed
    // memory.
    if (Clip(rect, reference.width, reference.height).Empty()) throw std::invalid_argument("empty region");
    const std::unique_ptr<Bitmap> a = Crop(reference, rect);
    const std::unique_ptr<Bitmap> b = Crop(test, rect);
    if (!a || !b) throw std::bad_alloc();
    return Metrics::Measure(a->Pixels(), b->Pixels(), threads, choice, cancel);
}
