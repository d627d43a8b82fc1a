#pragma once

#include <cstddef>
#include <cstdint>

#include "core/PixelBuffer.h"

// The SSIM pass's work on one strip of the maps, compiled once per vector path
// (SsimStripBody.inl; the kernel tables are MetricKernels.h). Internal to the lab.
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

// One thread's working arrays, kept from task to task by Ssim.cpp (the kernels use no
// library containers): at least `count` values, starting on a 64-byte boundary. What a
// call returns stays valid until the thread's next call for the same array.
enum class Buffer { In, Ring, Means, Values, Totals };
double* Working(Buffer which, std::size_t count);
std::uint8_t* WorkingBytes(std::size_t count);

}  // namespace SsimStrip
