#pragma once

#include <cstddef>
#include <cstdint>

#include "core/CodecExecution.h"
#include "core/PixelBuffer.h"

class MetricCancel;

// The SSIM pass's work on one strip of the maps, compiled once per vector path
// (SsimStripBody.inl; the kernel tables are MetricKernels.h). Internal to the lab.
namespace SsimStrip {

constexpr int kRadius = 5;
// Map columns per strip: a strip's filtered rows of one channel stay in the first
// level caches. With the rows per item (Ssim.cpp) the strip fixes the pieces of the
// map whose sums are added, so it fixes the order of the additions.
constexpr int kColumns = 64;

// What the map holds at each position: the SSIM, or its contrast-structure factor
// (2 sigma_xy + C2) / (sigma_x^2 + sigma_y^2 + C2) alone, as MS-SSIM takes it at its
// finer scales.
enum class MapOf { Ssim, ContrastStructure };

struct Job {
    // The pictures: the reference and the test pictures as stored, their channels
    // picked by `channels`; or, where `planes` is set, one channel's samples as planes
    // of doubles instead: planes[0] the reference's, planes[1 + t] test t's, each row
    // `planeStride` values after the one before (a and b are unused then).
    const PixelBuffer* a;
    const PixelBuffer* const* b;
    const double* const* planes;
    std::size_t planeStride;
    int tests;
    const int* channels;  // Ssim::Channel values; one (any) for planes
    int count;
    MapOf mapOf;
    // Per test picture, channel and task (item and strip), the sum of the task's piece
    // of the map: sums[(t * count + ch) * tasks + task].
    double* sums;
    int tasks;
    double* map;  // one channel's map of one test picture, or null
    // Where set, the pass also makes the next scale of MS-SSIM from the Y it reads (or
    // from the planes): halves[0] the reference's, halves[1 + t] test t's, in the
    // pictures' own row order (the bottom row first), rows `halfStride` values apart.
    // Rows and columns are paired from the top left of the picture as shown, the top
    // row of memory first; an odd height repeats memory row 0, an odd width the last
    // column. Each task writes the pairs that start in its own rows and columns. Each
    // plane starts on a 64-byte boundary and halfStride is a multiple of 8 (whole
    // cache lines for the streaming stores).
    double* const* halves;
    std::size_t halfStride;
    int width;  // of the pictures
    int height;
    int cols;
    // The Gaussian window from the centre out, w[0] for offset 0.
    const double* weights;
};

// A whole pass over pictures (or planes) of width x height, both at least the window:
// the job's pictures, channels, map kind, map and halves as given (the rest is filled
// in here), its tasks spread over `threads` threads (0: MOZARO_THREADS or all hardware
// threads) with the kernels of `path`. means[t * count + ch] is the mean of the map of test t
// and channel ch; the same bits for any thread count, path and company of test
// pictures. Ssim.cpp.
void Means(Job job, int width, int height, int threads, CodecExecution::SimdPath path, double* means);
// Several passes, one after another, as one pass of the worker pool: pass p over
// pictures (or planes) of widths[p] x heights[p], its means in means[p]; a pass's
// tasks start only once the pass before has finished, so a pass may read the planes
// the one before makes (Job::halves). Each pass's means as Means gives them. Where
// `cancel` is given it is asked as each pass starts and as each band of rows of a pass
// (kRowsPerItem in Ssim.cpp) starts; once it says stop no more tasks run and
// MetricCancelled is thrown.
void MeansInTurn(Job* jobs, const int* widths, const int* heights, int passes, int threads,
                 CodecExecution::SimdPath path, double* const* means, const MetricCancel* cancel = nullptr);

// One thread's working arrays, kept from task to task by Ssim.cpp (the kernels use no
// library containers): at least `count` values, starting on a 64-byte boundary. What a
// call returns stays valid until the thread's next call for the same array.
enum class Buffer { In, Ring, Means, Values, Totals, Lower };
double* Working(Buffer which, std::size_t count);
std::uint8_t* WorkingBytes(std::size_t count);

}  // namespace SsimStrip
