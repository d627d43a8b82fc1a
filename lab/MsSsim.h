#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "core/CodecExecution.h"
#include "core/PixelBuffer.h"
#include "lab/MetricCancel.h"

// The multi-scale structural similarity of two pictures of the same size on Y, after
// Wang, Simoncelli and Bovik (2003), as the authors' reference program computes it:
//
// - Y = 0.299 R + 0.587 G + 0.114 B in double, unrounded, as for PSNR-Y and SSIM-Y.
// - Five scales. At each, the SSIM map exactly as SSIM-Y's (Metrics.h: an 11 x 11
//   Gaussian window of sigma 1.5, K1 0.01, K2 0.03, L 255, population variances, the
//   positions where the window fits) gives its mean ssim_j, and the map of its
//   contrast-structure factor (2 sigma_xy + C2) / (sigma_x^2 + sigma_y^2 + C2) over
//   the same positions gives the mean cs_j.
// - From one scale to the next, each picture is a 2 x 2 mean filter over the picture
//   as shown (rows from the top), the bottom row and right column repeated where the
//   height or width is odd, then every second sample from the first (top left) on:
//   sample (i, j) is the mean of rows 2i, 2i + 1 and columns 2j, 2j + 1 as shown,
//   ceil(h / 2) x ceil(w / 2) of them. The smaller pictures are doubles, never
//   rounded.
// - MS-SSIM = cs_1^0.0448 cs_2^0.2856 cs_3^0.3001 cs_4^0.2363 ssim_5^0.1333, each
//   term clamped to [0, 1] first (a negative mean to 0; above 1 only by rounding),
//   so the value lies in [0, 1]; identical pictures give exactly 1.
// - Pictures narrower or lower than 161 pixels have none: at 161 the fifth scale is
//   the 11 x 11 window itself.
//
// The value is the same bits for any thread count (0: MOZARO_THREADS or all hardware
// threads), any vector path and any company of test pictures.
class MsSsim {
public:
    static constexpr int kScales = 5;
    static constexpr int kSmallestSide = 161;
    static bool Defined(const PixelBuffer& picture) {
        return picture.width >= kSmallestSide && picture.height >= kSmallestSide;
    }

    // Empty where the picture is too small. The path is MOZARO_SIMD's.
    static std::optional<double> Y(const PixelBuffer& reference, const PixelBuffer& test, int threads = 0);
    // Several test pictures against one reference: each the value Y gives, the
    // reference's share (its window sums and smaller scales) computed once for all.
    // These calls share one measurer (below) while they do not overlap, so the
    // program keeps the smaller scales' memory of the largest pictures measured so
    // far, up to 256 MB.
    static std::vector<std::optional<double>> YEach(const PixelBuffer& reference,
                                                    const std::vector<const PixelBuffer*>& tests, int threads = 0);
    // `cancel` is asked before the pass and as each scale and each band of 256 rows of
    // a scale starts; when it says stop, MetricCancelled is thrown.
    static std::vector<std::optional<double>> YEach(const PixelBuffer& reference,
                                                    const std::vector<const PixelBuffer*>& tests, int threads,
                                                    CodecExecution::SimdPath path,
                                                    const MetricCancel& cancel = MetricCancel());

    // The same values from a measurer that keeps its pictures' smaller scales' memory
    // from one call to the next, as a sweep's passes over pictures of one size want:
    // on many threads, fresh memory for them costs more than the smaller scales' work
    // (bench/README.md, ssim_bench). One call at a time.
    MsSsim();
    ~MsSsim();
    MsSsim(const MsSsim&) = delete;
    MsSsim& operator=(const MsSsim&) = delete;
    std::vector<std::optional<double>> Measure(const PixelBuffer& reference,
                                               const std::vector<const PixelBuffer*>& tests, int threads,
                                               CodecExecution::SimdPath path,
                                               const MetricCancel& cancel = MetricCancel());

    // Obtains and first touches (on `threads` threads) the smaller scales' memory for a
    // reference of width x height and `tests` test pictures, so that the first
    // measure of such pictures finds it ready, as a later one does: for a program that
    // knows what it will measure before it measures (bench/README.md, msssim_first).
    // Changes no value.
    void Prepare(int width, int height, int tests, int threads);
    // The same for the measurer YEach's calls share; nothing while a call holds it, or
    // where the memory would be more than it keeps.
    static void PrepareShared(int width, int height, int tests, int threads);

private:
    class Plane;
    // The bytes of the smaller scales' memory a measurer holds.
    static std::size_t Kept(const MsSsim& measurer);
    // The measurer YEach's calls share, when `hold` gets its lock.
    static MsSsim& Shared(std::unique_lock<std::mutex>& hold);
    std::vector<std::vector<Plane>> m_planes;  // by scale (2 to 5), then picture
};
