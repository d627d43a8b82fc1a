#pragma once

#include <functional>
#include <string>

#include "core/PixelBuffer.h"
#include "core/Status.h"
#include "lab/MetricCancel.h"

struct Metrics;

// Which metrics a measurement takes beyond the ones it always takes (PSNR, SSIM and
// the sample statistics): MS-SSIM on Y and SSIMULACRA 2.1, which the lab's core
// computes, and Butteraugli, which lives in an adapter over an outside library; the
// front end that links the adapter hands it in as `butteraugliOf`.
struct MetricChoice {
    bool msssim = false;
    bool ssimulacra2 = false;
    bool butteraugli = false;

    // Fills the Butteraugli fields of `metrics` for one pair (the same size), or fails
    // with the reason; called for every pair measured when `butteraugli` is set. It
    // hands `cancel` on to the adapter, which throws MetricCancelled when it says stop.
    using Adapter = std::function<Status(const PixelBuffer& reference, const PixelBuffer& test,
                                         const MetricCancel& cancel, Metrics* metrics)>;
    Adapter butteraugliOf;

    bool Any() const { return msssim || ssimulacra2 || butteraugli; }

    // The command line's list: names from psnr, ssim, msssim, ssimulacra2 and
    // butteraugli separated by commas, or all (psnr and ssim are always taken, and
    // may be named). False for anything else.
    static bool Parse(const std::string& text, MetricChoice* choice);
};
