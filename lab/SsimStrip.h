#pragma once

#include <cstdint>
#include <vector>

#include "codec/PixelBuffer.h"

// The SSIM pass's work on one strip of the maps, compiled once per vector path
// (SsimStripBody.inl). Internal to Ssim.cpp.
namespace SsimStrip {

constexpr int kRadius = 5;
// Map columns per strip: a strip's filtered rows of one channel stay in the first
// level caches. The strip is also the unit of the map rows' partial sums, so it fixes
// the order of the additions: never change it for speed alone.
constexpr int kColumns = 64;

struct Job {
    const PixelBuffer& a;         // the reference
    const PixelBuffer* const* b;  // the test pictures
    int tests;
    const int* channels;  // Ssim::Channel values
    int count;
    // Per test picture, channel and strip, each map row's sum over the strip.
    std::vector<std::vector<double>>* sums;
    double* map;  // one channel's map of one test picture, or null
    int cols;
    int strips;
    // The Gaussian window from the centre out, w[0] for offset 0.
    const double* weights;
};

// Output rows [o0, o1) of strip `strip` (columns strip * kColumns on, up to kColumns
// of them), every channel of the job. All three give the same bits.
void Plain(const Job& job, int o0, int o1, int strip);
void Avx2(const Job& job, int o0, int o1, int strip);
void Avx512(const Job& job, int o0, int o1, int strip);

}  // namespace SsimStrip
