#pragma once

#include <cstdint>

#include "core/PixelBuffer.h"

// The SSIM pass's work on one strip of the maps, compiled once per vector path
// (SsimStripBody.inl). Internal to Ssim.cpp.
namespace SsimStrip {

constexpr int kRadius = 5;
// Map columns per strip: a strip's filtered rows of one channel stay in the first
// level caches. With the rows per item (Ssim.cpp) the strip fixes the pieces of the
// map whose sums are added, so it fixes the order of the additions.
constexpr int kColumns = 64;

struct Job {
    const PixelBuffer& a;         // the reference
    const PixelBuffer* const* b;  // the test pictures
    int tests;
    const int* channels;  // Ssim::Channel values
    int count;
    // Per test picture, channel and task (item and strip), the sum of the task's piece
    // of the map: sums[(t * count + ch) * tasks + task].
    double* sums;
    int tasks;
    double* map;  // one channel's map of one test picture, or null
    int cols;
    // The Gaussian window from the centre out, w[0] for offset 0.
    const double* weights;
};

// Task `task`: output rows [o0, o1) of strip `strip` (columns strip * kColumns on,
// up to kColumns of them), every channel of the job. All three give the same bits.
void Plain(const Job& job, int o0, int o1, int strip, int task);
void Avx2(const Job& job, int o0, int o1, int strip, int task);
void Avx512(const Job& job, int o0, int o1, int strip, int task);

}  // namespace SsimStrip
