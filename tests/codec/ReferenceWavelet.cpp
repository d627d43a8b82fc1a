/*
 * Halves each plane into low samples and details around 128, level by level, resets small details,
 * and merges everything back. Each split or merge builds its result in a temporary and then copies
 * it over the region, so no step reads a sample it has already overwritten. Compress drives the
 * steps, and its merges undo its splits in exactly the reverse order.
 */
#include "tests/codec/ReferenceWavelet.h"

#include <cmath>

ReferenceWavelet::ReferenceWavelet(std::int32_t w, std::int32_t h, const std::vector<std::int32_t> p[3])
    : width(w), height(h), planes{p[0], p[1], p[2]} {}

namespace {
// Rounds up, so an odd length gives its extra sample to the low part: 5 samples make 3 lows and 2
// details.
std::int32_t Half(std::int32_t n) { return n / 2 + n % 2; }
}  // namespace

// PLANE steps by the picture's full width, TEMP by the region's own w; both pick up k, w and temp
// from the method they are used in.
#define PLANE(y, x) planes[k][(y)*width + (x)]
#define TEMP(y, x) temp[(y)*w + (x)]

void ReferenceWavelet::SplitRows(std::int32_t w, std::int32_t h, int k) {
    std::vector<std::int32_t> temp(static_cast<std::size_t>(w) * h);
    const std::int32_t half = Half(w);
    for (int y = 0; y < h; ++y)
        for (int j = 0; j < half; ++j) {
            TEMP(y, j) = PLANE(y, 2 * j);
            if (2 * j + 1 < w) TEMP(y, half + j) = PLANE(y, 2 * j + 1);
        }
    // Needs the lows in place already. An odd w leaves the last low without a detail, and a w of 1
    // has no detail at all.
    for (int y = 0; y < h; ++y)
        for (int j = 0; j < half; ++j)
            if (half + j < w) TEMP(y, half + j) = TEMP(y, half + j) + 128 - TEMP(y, j);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PLANE(y, x) = TEMP(y, x);
}

void ReferenceWavelet::SplitColumns(std::int32_t w, std::int32_t h, int k) {
    std::vector<std::int32_t> temp(static_cast<std::size_t>(w) * h);
    const std::int32_t half = Half(h);
    for (int x = 0; x < w; ++x)
        for (int j = 0; j < half; ++j) {
            TEMP(j, x) = PLANE(2 * j, x);
            if (2 * j + 1 < h) TEMP(half + j, x) = PLANE(2 * j + 1, x);
        }
    for (int x = 0; x < w; ++x)
        for (int j = 0; j < half; ++j)
            if (half + j < h) TEMP(half + j, x) = TEMP(half + j, x) + 128 - TEMP(j, x);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PLANE(y, x) = TEMP(y, x);
}

void ReferenceWavelet::MergeRows(std::int32_t w, std::int32_t h, int k) {
    std::vector<std::int32_t> temp(static_cast<std::size_t>(w) * h);
    const std::int32_t half = Half(w);
    for (int y = 0; y < h; ++y)
        for (int j = 0; j < half; ++j) {
            TEMP(y, 2 * j) = PLANE(y, j);
            // Inverts detail = odd + 128 - low. A detail of 128 therefore gives a copy of the low
            // sample.
            if (2 * j + 1 < w) TEMP(y, 2 * j + 1) = PLANE(y, j) + PLANE(y, half + j) - 128;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PLANE(y, x) = TEMP(y, x);
}

void ReferenceWavelet::MergeColumns(std::int32_t w, std::int32_t h, int k) {
    std::vector<std::int32_t> temp(static_cast<std::size_t>(w) * h);
    const std::int32_t half = Half(h);
    for (int x = 0; x < w; ++x)
        for (int j = 0; j < half; ++j) {
            TEMP(2 * j, x) = PLANE(j, x);
            if (2 * j + 1 < h) TEMP(2 * j + 1, x) = PLANE(j, x) + PLANE(half + j, x) - 128;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PLANE(y, x) = TEMP(y, x);
}

void ReferenceWavelet::Compress(std::int32_t levels, float threshold) {
    for (int l = 0; l < levels; ++l) {
        const int w = static_cast<int>(width / std::pow(2.0, l));
        const int h = static_cast<int>(height / std::pow(2.0, l));
        for (int k = 0; k < 3; ++k) {
            SplitRows(w, h, k);
            SplitColumns(w, h, k);
        }
    }
    const double d = std::pow(2.0, levels);
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            // The quotients stay fractional here, unlike the truncated region sizes: 100 / 16 =
            // 6.25 spares columns 0 to 6, though the last low part ends at column 5.
            if (i < height / d && j < width / d) continue;
            const int at = i * width + j;
            // 384 is 3 * 128, so s is the sum of the three planes' signed offsets, and opposite
            // offsets cancel.
            const int s = planes[0][at] + planes[1][at] + planes[2][at] - 384;
            if (std::abs(s) < threshold) planes[0][at] = planes[1][at] = planes[2][at] = 128;
        }
    for (int l = levels - 1; l >= 0; --l) {
        const int w = static_cast<int>(width / std::pow(2.0, l));
        const int h = static_cast<int>(height / std::pow(2.0, l));
        for (int k = 0; k < 3; ++k) {
            MergeColumns(w, h, k);
            MergeRows(w, h, k);
        }
    }
}
