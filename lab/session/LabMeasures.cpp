/*
 * Turns a result and the picture it came from into what the window shows: difference pictures,
 * metrics, rate estimates and heat map values. Measure takes the core metrics and then the live
 * step's rate, from counts or estimates the caller already holds or else from a pass of its own;
 * MeasureRate gives the rate alone. MeasureFurther later adds the costly metrics to a Metrics
 * already filled. The functions keep no state between calls, so whatever is to be reused, such as
 * WaveletRates, is held by the caller.
 */
#include "lab/session/LabMeasures.h"

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "lab/DiffPicture.h"
#include "lab/Entropy.h"
#include "lab/Histograms.h"
#include "lab/RateEstimate.h"
#include "lab/Ssim.h"
#include "lab/Ssimulacra2.h"
#include "lab/session/BlockRateTally.h"

namespace LabMeasures {

// Only Abs is told apart here, so Ssim gets the same gain as Signed.
int DefaultGain(DiffMode mode) {
    return static_cast<int>(
        DiffPicture::DefaultGain(mode == DiffMode::Abs ? DiffPicture::Mode::Abs : DiffPicture::Mode::Signed));
}

bool Difference(const PixelBuffer& original, const PixelBuffer& result, DiffMode mode, int gain,
                const PixelBuffer& target, int threads) {
    const DiffPicture::Mode m = mode == DiffMode::Abs
                                    ? DiffPicture::Mode::Abs
                                    : (mode == DiffMode::Signed ? DiffPicture::Mode::Signed : DiffPicture::Mode::Ssim);
    // Either side being too short is enough: a 10 x 400 picture returns false, with `target` not
    // written.
    if (m == DiffPicture::Mode::Ssim && (original.width < Ssim::kWindow || original.height < Ssim::kWindow))
        return false;
    DiffPicture::Make(original, result, m, gain, target, threads);
    return true;
}

namespace {

constexpr std::int32_t kLevels = 4;

// The block step's estimate from the counts of its quantised coefficients, and the
// entropy of each position's values.
void BlockRate(const Histograms& counts, std::size_t blocks, std::int32_t width, std::int32_t height, Numbers& n) {
    n.rate = RateEstimate::Block(counts, blocks, width, height);
    for (int k = 0; k < 64; ++k) {
        double bits = 0;
        // The bins run plane after plane, 64 positions to each, so position 5 sums sets 5, 69 and
        // 133. The sum covers all the blocks, and dividing by their count gives bits per block;
        // `blocks` must therefore be above 0.
        for (int p = 0; p < 3; ++p) bits += Entropy::Bits(counts.Bins(64 * p + k));
        n.positionBits[k] = bits / static_cast<double>(blocks);
    }
}

void BlockRate(const PixelBuffer& current, std::int32_t quality, int threads, Numbers& n) {
    CBlockCodec codec(current);
    const CBlockCodec::Run run{CodecRun::ScaleForQuality(quality), {CodecExecution::SimdFromEnvironment(), threads}};
    codec.Compress(run);
    // At scale 0 nothing was quantised, so `rate` and `positionBits` keep their defaults.
    if (run.scale == 0.0f) return;
    BlockRate(RateEstimate::BlockHistograms(codec, threads), codec.BlockCount(), current.width, current.height, n);
}

// The wavelet step's estimate and the bits of each band at the step's threshold.
void WaveletRate(const WaveletRates& rates, std::int32_t quality, const PixelBuffer& current, Numbers& n) {
    const float threshold = CodecRun::ThresholdForQuality(quality);
    n.rate = rates.At(threshold);
    const double samples = static_cast<double>(current.width) * static_cast<double>(current.height);
    // Divided by the pixel count, not by three times it, though the bits cover three planes:
    // 250000 bits in a 1000 x 500 picture give 0.5. The values are appended, so `n` must come with
    // an empty bandBpp.
    for (double bits : rates.BandBits(threshold)) n.bandBpp.push_back(bits / samples);
}

}  // namespace

std::unique_ptr<WaveletRates> WaveletRatesOf(const PixelBuffer& current, const std::int32_t* const planes[3],
                                             int threads) {
    return std::make_unique<WaveletRates>(WaveletRates::OfPlanes(current, planes, kLevels, threads));
}

Numbers Measure(const PixelBuffer& original, const PixelBuffer& result, const PixelBuffer& current,
                const std::int32_t* const planes[3], const std::optional<LabStep>& step, int threads,
                const BlockRateTally* tally, const WaveletRates* rates) {
    Numbers n;
    n.available = true;
    n.metrics = Metrics::Measure(original, result, threads);
    n.step = step;
    if (step) {
        if (step->codec == LabStep::Codec::Cosine) {
            // A given tally must already hold every block of `current`, since its counts stand in
            // for a whole codec pass. One found unquantised matches neither branch and leaves the
            // rate empty, just as the codec pass does at scale 0.
            if (!tally) {
                BlockRate(current, step->quality, threads, n);
            } else if (tally->Quantised()) {
                BlockRate(tally->Counts(), tally->Blocks(), current.width, current.height, n);
            }
        } else if (rates) {
            WaveletRate(*rates, step->quality, current, n);
        } else {
            // The temporary WaveletRates lives to the end of this statement, so the reference
            // handed to WaveletRate stays valid throughout the call.
            WaveletRate(*WaveletRatesOf(current, planes, threads), step->quality, current, n);
        }
    }
    return n;
}

Numbers MeasureRate(const PixelBuffer& current, const std::int32_t* const planes[3], const LabStep& step, int threads,
                    const WaveletRates* rates) {
    // `available` stays false here, which tells a reader that the metrics in these numbers were
    // not measured.
    Numbers n;
    n.step = step;
    if (step.codec == LabStep::Codec::Cosine) {
        BlockRate(current, step.quality, threads, n);
    } else if (rates) {
        WaveletRate(*rates, step.quality, current, n);
    } else {
        WaveletRate(*WaveletRatesOf(current, planes, threads), step.quality, current, n);
    }
    return n;
}

Status MeasureFurther(const PixelBuffer& original, const PixelBuffer& result, const MetricChoice& choice,
                      int threads, Metrics* metrics, const MetricCancel& cancel) {
    if (!choice.Any()) {
        metrics->asked = choice;
        // The stored choice records what was asked for but drops the hook, so the metrics do not
        // keep the callable, or whatever it captured, alive.
        metrics->asked.butteraugliOf = nullptr;
        return {};
    }
    // Metrics::Measure itself, so the numbers are its own; PSNR and SSIM, taken again
    // with them, cost little beside SSIMULACRA 2.1 and Butteraugli.
    MetricChoice core = choice;
    // Butteraugli is taken out of this pass and run through its hook below, so that its failure
    // can be returned while the other metrics are still stored.
    core.butteraugli = false;
    const Metrics m = Metrics::Measure(original, result, threads, core, cancel);
    Metrics b;
    Status status;
    if (choice.butteraugli) {
        // Stops before the hook starts if a cancel came in during the pass above; `metrics` has
        // not been touched yet.
        cancel.Check();
        status = choice.butteraugliOf ? choice.butteraugliOf(original, result, cancel, &b)
                                      : Status::Error("Butteraugli is not available");
    }
    // Nothing is written before every pass has run.
    metrics->asked = choice;
    metrics->asked.butteraugliOf = nullptr;
    metrics->msssimY = m.msssimY;
    metrics->ssimulacra2 = m.ssimulacra2;
    // Cleared before the status is looked at, so a failed Butteraugli pass cannot leave an earlier
    // result's values beside the new MS-SSIM and SSIMULACRA 2.1 numbers.
    metrics->butteraugliMax.reset();
    metrics->butteraugli3Norm.reset();
    if (!status.Ok()) return status;
    metrics->butteraugliMax = b.butteraugliMax;
    metrics->butteraugli3Norm = b.butteraugli3Norm;
    return {};
}

const HeatMap::Scale& ScaleOf(HeatKind kind) {
    return kind == HeatKind::Butteraugli ? HeatMap::kButteraugli : HeatMap::kSsimulacra2;
}

Status HeatValues(const PixelBuffer& original, const PixelBuffer& result, HeatKind kind, int threads,
                  const ButteraugliMapOf& butteraugli, std::vector<float>* values, const MetricCancel& cancel) {
    // Emptied first, so that a return without a hook or without maps does not leave an earlier map
    // in place.
    values->clear();
    if (kind == HeatKind::Butteraugli) {
        if (!butteraugli) return Status::Error("Butteraugli is not available");
        return butteraugli(original, result, cancel, values);
    }
    Ssimulacra2::Maps maps;
    // The maps are only an intermediate form; HeatMap makes the single list of values from them
    // once the pass has succeeded.
    if (!Ssimulacra2::Measure(original, result, threads, &maps, cancel))
        return Status::Error("no SSIMULACRA 2.1 map below 8 x 8 pixels");
    *values = HeatMap::Ssimulacra2Map(maps);
    return {};
}

}  // namespace LabMeasures
