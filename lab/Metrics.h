#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/MetricChoice.h"

// What was lost between two pictures of the same size, all in double precision.
//
// PSNR is 10 log10(255^2 / MSE) with the MSE pooled over every sample it covers (never
// a mean of per-channel PSNRs); Y is 0.299 R + 0.587 G + 0.114 B in double, unrounded
// (full-range BT.601). SSIM is Wang et al. (2004): an 11 x 11 Gaussian window of
// sigma 1.5, K1 = 0.01, K2 = 0.03, L = 255, population (co)variances, at the positions
// where the whole window lies inside the picture, averaged plainly; the same number as
// scikit-image's structural_similarity(gaussian_weights=True, sigma=1.5,
// use_sample_covariance=False, data_range=255).
// An adapter's metric that could not be taken (the reason in what()).
struct MetricFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Metrics {
    bool identical = false;
    double mse = 0.0;                // over all W x H x 3 samples
    int maxAbsError = 0;             // the largest |a - b| of any sample
    std::int64_t changedPixels = 0;  // pixels with any channel different
    // Infinite when the samples they cover are equal.
    double psnr = 0.0;
    double psnrR = 0.0;
    double psnrG = 0.0;
    double psnrB = 0.0;
    double psnrY = 0.0;
    // Empty for pictures narrower or lower than the 11-pixel window.
    std::optional<double> ssimY;
    std::optional<double> ssimRgb;  // the mean of the R, G and B channels' SSIM

    // Taken only when a MetricChoice asks for them; empty otherwise, and where a
    // picture is too small for the metric (MS-SSIM needs 161 x 161, SSIMULACRA 2.1
    // 8 x 8).
    std::optional<double> msssimY;
    std::optional<double> ssimulacra2;
    std::optional<double> butteraugliMax;    // the largest distance of the map
    std::optional<double> butteraugli3Norm;  // the map's 3-norm
    // Which of these the measurement was asked for (shown, as n/a where empty).
    MetricChoice asked;

    // The two pictures must have the same width and height. `threads` 0 takes
    // MOZARO_THREADS or all hardware threads; the numbers never depend on it.
    // `choice` adds metrics; a failure of its adapter is thrown as MetricFailure.
    // `cancel` stops the metrics the choice adds part-way (and is asked before each of
    // them): MetricCancelled is thrown then, and no numbers come.
    static Metrics Measure(const PixelBuffer& reference, const PixelBuffer& test, int threads = 0,
                           const MetricChoice& choice = {}, const MetricCancel& cancel = MetricCancel());
    // Several test pictures against one reference: each the Metrics Measure gives, the
    // reference's part of the SSIM computed once for all of them.
    static std::vector<Metrics> MeasureEach(const PixelBuffer& reference, const std::vector<const PixelBuffer*>& tests,
                                            int threads = 0, const MetricChoice& choice = {},
                                            const MetricCancel& cancel = MetricCancel());

};
