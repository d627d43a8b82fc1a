#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/PixelBuffer.h"
#include "core/Status.h"
#include "lab/HeatMap.h"
#include "lab/MetricCancel.h"
#include "lab/MetricChoice.h"
#include "lab/LabStep.h"
#include "lab/Metrics.h"
#include "lab/Rate.h"
#include "lab/WaveletRates.h"

class BlockRateTally;

// What the window shows about a result, taken from the lab core (lab/): the difference
// pictures of the command line's --diff modes, the metrics, and the rate estimate of
// the live step with its detail by coefficient position or band.
namespace LabMeasures {

enum class DiffMode { Abs, Signed, Ssim };

// The command line's default gains: 8 for abs, 1 for signed.
int DefaultGain(DiffMode mode);

// The difference picture of `result` against `original` into `target` (all the same
// size). False where the mode cannot be made (SSIM below 11 x 11).
bool Difference(const PixelBuffer& original, const PixelBuffer& result, DiffMode mode, int gain,
                const PixelBuffer& target, int threads);

// The metrics' maps the compare view shows in false colour (lab/HeatMap), as
// mozaro-cli --compare --diff-mode=butteraugli|ssimulacra2 draws them.
enum class HeatKind { Butteraugli, Ssimulacra2 };

const HeatMap::Scale& ScaleOf(HeatKind kind);

// Butteraugli's distance map of a pair, one value a pixel, top row first; handed in by
// the front end that links the adapter, as MetricChoice::butteraugliOf is, and handing
// `cancel` on to it.
using ButteraugliMapOf = std::function<Status(const PixelBuffer& original, const PixelBuffer& result,
                                              const MetricCancel& cancel, std::vector<float>* map)>;

// The map's values of `result` against `original` (one a pixel, row 0 the picture's
// top), failed with the reason where there is none (SSIMULACRA 2.1 below 8 x 8, no
// Butteraugli). Throws std::bad_alloc when the working memory cannot be had, and
// MetricCancelled when `cancel` stops the pass (the values are undefined then).
Status HeatValues(const PixelBuffer& original, const PixelBuffer& result, HeatKind kind, int threads,
                  const ButteraugliMapOf& butteraugli, std::vector<float>* values,
                  const MetricCancel& cancel = MetricCancel());

struct Numbers {
    bool available = false;
    Metrics metrics;
    // The rate estimate of the live step (none when the result is the session's own).
    std::optional<LabStep> step;
    // Of a reference codec's live result: its step ("webp:50") and library. It codes
    // the picture as loaded, whole, as mozaro-cli --code does; `step` is then empty and
    // `rate` holds only the size of the codec's file (coder "library", no estimate).
    std::string reference;
    std::string referenceLibrary;
    Rate rate;
    // The live step's coded file (Rate::coded) is measured after everything else and
    // comes in a second report: true until then.
    bool codedPending = false;
    // The metrics a MetricChoice adds (metrics.asked says which) come last of all, in a
    // report of their own: true until then. Empty where a picture is too small, or
    // where Butteraugli failed (the reason in furtherFailure).
    bool furtherPending = false;
    std::string furtherFailure;
    // With no live step: the step applied last, when it was applied from the live
    // step whose numbers were shown, and that step's rate and detail below (the shown
    // result is its result).
    std::optional<LabStep> applied;
    // Block codec: bits per block at each coefficient position (8u + v), the entropy of
    // that position's quantised values summed over Y, Cr and Cb.
    std::array<double, 64> positionBits{};
    // Wavelet codec: bits per pixel spent in each band (WaveletBands numbering), all
    // three planes.
    std::vector<double> bandBpp;
};

// The wavelet rate estimates of every threshold for a step that starts from `planes`
// (the session's wavelet planes of a picture of `current`'s size): their decomposition,
// made on a copy. Throws std::bad_alloc when the copy cannot be had.
std::unique_ptr<WaveletRates> WaveletRatesOf(const PixelBuffer& current, const std::int32_t* const planes[3],
                                             int threads);

// The metrics of `result` against `original`, and when `step` is given its rate
// estimate from the picture and planes it started from (`current`, `planes`; the planes
// are read for a wavelet step only). A block step's estimate comes from `tally` when
// given (the live result's own counts over the whole picture), else from a codec pass
// of its own; a wavelet step's from `rates` when given (WaveletRatesOf the same
// planes, kept while they stay), else from WaveletRatesOf made for the call.
Numbers Measure(const PixelBuffer& original, const PixelBuffer& result, const PixelBuffer& current,
                const std::int32_t* const planes[3], const std::optional<LabStep>& step, int threads,
                const BlockRateTally* tally = nullptr, const WaveletRates* rates = nullptr);

// The rate estimate of `step` alone, as Measure gives it, with no metrics (before the
// step runs, when its result is not there yet).
Numbers MeasureRate(const PixelBuffer& current, const std::int32_t* const planes[3], const LabStep& step, int threads,
                    const WaveletRates* rates = nullptr);

// The metrics `choice` adds, as Metrics::Measure with that choice gives them, into
// `metrics` (with metrics->asked); the other fields stay. A failure of the choice's
// Butteraugli hook leaves its fields empty and returns the reason. When `cancel` stops
// a pass, MetricCancelled is thrown and `metrics` is left as it was.
Status MeasureFurther(const PixelBuffer& original, const PixelBuffer& result, const MetricChoice& choice,
                      int threads, Metrics* metrics, const MetricCancel& cancel = MetricCancel());

}  // namespace LabMeasures
