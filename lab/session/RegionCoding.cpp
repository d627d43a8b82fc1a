#include "lab/session/RegionCoding.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/Bitmap.h"
#include "core/CodecExecution.h"

namespace RegionCoding {

namespace {

std::int32_t Down(std::int32_t v) { return v - v % kUnit; }
std::int32_t Up(std::int32_t v, std::int32_t limit) { return std::min(limit, (v + kUnit - 1) / kUnit * kUnit); }

}  // namespace

Rect Align(const Rect& r, std::int32_t width, std::int32_t height) {
    const std::int32_t x0 = std::clamp(r.x, 0, width);
    const std::int32_t y0 = std::clamp(r.y, 0, height);
    const std::int32_t x1 = std::clamp(r.x + std::max(r.w, 0), 0, width);
    const std::int32_t y1 = std::clamp(r.y + std::max(r.h, 0), 0, height);
    if (x1 <= x0 || y1 <= y0) return Rect{};
    const std::int32_t ax = Down(x0);
    const std::int32_t ay = Down(y0);
    return Rect{ax, ay, Up(x1, width) - ax, Up(y1, height) - ay};
}

std::vector<Rect> Subtract(const Rect& outer, const Rect& inner) {
    std::vector<Rect> pieces;
    const std::int32_t ox1 = outer.x + outer.w;
    const std::int32_t oy1 = outer.y + outer.h;
    const std::int32_t ix0 = std::clamp(inner.x, outer.x, ox1);
    const std::int32_t iy0 = std::clamp(inner.y, outer.y, oy1);
    const std::int32_t ix1 = std::clamp(inner.x + inner.w, outer.x, ox1);
    const std::int32_t iy1 = std::clamp(inner.y + inner.h, outer.y, oy1);
    if (inner.Empty() || ix1 <= ix0 || iy1 <= iy0) {
        if (!outer.Empty()) pieces.push_back(outer);
        return pieces;
    }
    const Rect candidates[4] = {
        {outer.x, outer.y, outer.w, iy0 - outer.y},  // below
        {outer.x, iy1, outer.w, oy1 - iy1},          // above
        {outer.x, iy0, ix0 - outer.x, iy1 - iy0},    // left
        {ix1, iy0, ox1 - ix1, iy1 - iy0},            // right
    };
    for (const Rect& c : candidates)
        if (!c.Empty()) pieces.push_back(c);
    return pieces;
}

PixelBuffer View(const PixelBuffer& pixels, const Rect& r) {
    PixelBuffer view;
    view.base = pixels.Pixel(r.x, r.y);
    view.width = r.w;
    view.height = r.h;
    view.stride = pixels.stride;
    return view;
}

void CopyRect(const PixelBuffer& from, const PixelBuffer& to, const Rect& r) {
    const std::size_t bytes = static_cast<std::size_t>(r.w) * 3;
    for (std::int32_t y = r.y; y < r.y + r.h; ++y) std::memcpy(to.Pixel(r.x, y), from.Pixel(r.x, y), bytes);
}

namespace {

// The wavelet codec tells its low band from the rest by the layout rows and columns i
// with i * 16 < size (codec/wavelet/WaveletTiles.h, InLowBand), while its level regions
// halve by size >> 1. When size % 16 is 1..7 the two disagree by one: the first level-4
// detail (at column 8, or memory row 8, of the first tile) is kept as if it were low.
// So that column or row is kept for the whole picture exactly when its size is of this
// kind, and a region codes exactly only where its own size agrees with the picture's.
bool KeepsFirstDetail(std::int32_t size) { return size % kUnit >= 1 && size % kUnit <= 7; }

void CopyPlanes(const std::int32_t* const planes[3], std::int32_t planeWidth, const Rect& r, CWaveletCodec& codec) {
    const std::size_t bytes = static_cast<std::size_t>(r.w) * sizeof(std::int32_t);
    for (int k = 0; k < 3; ++k) {
        for (std::int32_t y = 0; y < r.h; ++y) {
            const std::int32_t* from = planes[k] + static_cast<std::size_t>(r.y + y) * planeWidth + r.x;
            std::memcpy(codec.Planes()[k] + static_cast<std::size_t>(y) * r.w, from, bytes);
        }
    }
}

void RunWavelet(std::int32_t quality, const PixelBuffer& target, const std::int32_t* const planes[3], const Rect& r,
                int threads) {
    const std::int32_t width = target.width;
    const std::int32_t height = target.height;
    // A region that ends at the picture's right (top) edge with a size of that kind
    // but not at column (row) 0 would keep a column (row) the picture thresholds: its
    // last, partial tile column (row) goes on its own, narrower than 8.
    if (r.x > 0 && KeepsFirstDetail(r.w) && r.w > kUnit) {
        const std::int32_t tail = r.w % kUnit;
        RunWavelet(quality, target, planes, Rect{r.x, r.y, r.w - tail, r.h}, threads);
        RunWavelet(quality, target, planes, Rect{r.x + r.w - tail, r.y, tail, r.h}, threads);
        return;
    }
    if (r.y > 0 && KeepsFirstDetail(r.h) && r.h > kUnit) {
        const std::int32_t tail = r.h % kUnit;
        RunWavelet(quality, target, planes, Rect{r.x, r.y, r.w, r.h - tail}, threads);
        RunWavelet(quality, target, planes, Rect{r.x, r.y + r.h - tail, r.w, tail}, threads);
        return;
    }
    // A region at column (row) 0 of a picture that keeps the first detail is coded a
    // few columns (rows) wider, into the next tile, so that it keeps it too; only the
    // region itself is written back.
    Rect coded = r;
    if (r.x == 0 && r.w < width && KeepsFirstDetail(width)) coded.w += width % kUnit;
    if (r.y == 0 && r.h < height && KeepsFirstDetail(height)) coded.h += height % kUnit;
    const CodecExecution::SimdPath simd = CodecExecution::SimdFromEnvironment();
    if (coded == r) {
        // The region's codec loads its planes from the pixels; they are replaced by the
        // session codec's planes, which may hold values outside 0..255 after earlier
        // steps.
        CWaveletCodec codec(View(target, r), simd, threads);
        CopyPlanes(planes, width, r, codec);
        CodecRun::RunWavelet(codec, quality, {simd, threads});
        return;
    }
    std::unique_ptr<Bitmap> scratch = Bitmap::Create(coded.w, coded.h);
    if (!scratch) throw std::bad_alloc();
    CWaveletCodec codec(scratch->Pixels(), simd, threads);
    CopyPlanes(planes, width, coded, codec);
    CodecRun::RunWavelet(codec, quality, {simd, threads});
    const std::size_t bytes = static_cast<std::size_t>(r.w) * 3;
    for (std::int32_t y = 0; y < r.h; ++y)
        std::memcpy(target.Pixel(r.x, r.y + y), scratch->Pixels().Pixel(0, y), bytes);
}

}  // namespace

void Run(const LabStep& step, const PixelBuffer& target, const std::int32_t* const planes[3], const Rect& r,
         int threads) {
    if (r.Empty()) return;
    if (step.codec == LabStep::Codec::Cosine) {
        CBlockCodec codec(View(target, r));
        CodecRun::RunCosine(codec, step.quality, {CodecExecution::SimdFromEnvironment(), threads});
        return;
    }
    RunWavelet(step.quality, target, planes, r, threads);
}

}  // namespace RegionCoding
