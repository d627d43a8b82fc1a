/*
 * Produces the difference picture and the numbers for a result, handing the pixel work to the
 * lab's other modules. Measure computes the metrics in every case and adds a rate estimate only
 * when a step is given. A cosine step is estimated from the caller's tally or, without one, by
 * running the block codec here; any other step is estimated by repeating the wavelet transform on
 * a copy of the planes.
 */
#include "lab/window/LabMeasures.h"

#include <cstring>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "lab/DiffPicture.h"
#include "lab/Entropy.h"
#include "lab/Histograms.h"
#include "lab/RateEstimate.h"
#include "lab/Ssim.h"
#include "lab/WaveletBands.h"
#include "lab/window/BlockRateTally.h"

namespace LabMeasures {

// Every mode but Abs, Ssim included, gets the gain of Signed.
int DefaultGain(DiffMode mode) {
    return static_cast<int>(
        DiffPicture::DefaultGain(mode == DiffMode::Abs ? DiffPicture::Mode::Abs : DiffPicture::Mode::Signed));
}

bool Difference(const PixelBuffer& original, const PixelBuffer& result, DiffMode mode, int gain,
                const PixelBuffer& target, int threads) {
    const DiffPicture::Mode m = mode == DiffMode::Abs
                                    ? DiffPicture::Mode::Abs
                                    : (mode == DiffMode::Signed ? DiffPicture::Mode::Signed : DiffPicture::Mode::Ssim);
    // SSIM needs one full window in both directions. A smaller picture returns false before
    // anything is written to `target`.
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
    // The counts hold 64 positions for each plane in turn, so position 5 of plane 2 is bin 133.
    // Each position's bits are summed over the three planes and divided by `blocks`, which must
    // not be zero, giving an average per block.
    n.rate = RateEstimate::Block(counts, blocks, width, height);
    for (int k = 0; k < 64; ++k) {
        double bits = 0;
        for (int p = 0; p < 3; ++p) bits += Entropy::Bits(counts.Bins(64 * p + k));
        n.positionBits[k] = bits / static_cast<double>(blocks);
    }
}

void BlockRate(const PixelBuffer& current, std::int32_t quality, int threads, Numbers& n) {
    CBlockCodec codec(current);
    codec.m_threads = threads;
    codec.m_scale = CodecRun::ScaleForQuality(quality);
    codec.Compress();
    // A scale of 0 means there is no quantisation to estimate, so the rate and position bits in
    // `n` stay as they were.
    if (codec.m_scale == 0.0f) return;
    BlockRate(RateEstimate::BlockHistograms(codec, threads), codec.BlockCount(), current.width, current.height, n);
}

// The wavelet step's estimate from a copy of the planes, decomposed and reset by the
// codec's own steps, and the bits of each band.
void WaveletRate(const PixelBuffer& current, const std::int32_t* const planes[3], std::int32_t quality, int threads,
                 Numbers& n) {
    const std::int32_t w = current.width;
    const std::int32_t h = current.height;
    CWaveletCodec copy(current, CodecExecution::SimdPath::Plain, threads);
    const std::size_t samples = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // The copied planes replace the codec's own samples, so the steps below change only the copy.
    // Each source plane must hold width x height values.
    for (int k = 0; k < 3; ++k) std::memcpy(copy.m_planes[k], planes[k], samples * sizeof(std::int32_t));
    copy.Decompose(kLevels);
    copy.m_threshold = CodecRun::ThresholdForQuality(quality);
    // Thresholding works on coefficients, so it has to follow Decompose, and with the same number
    // of levels.
    copy.Threshold(kLevels);
    n.rate = RateEstimate::Wavelet(copy.m_planes, w, h, kLevels, threads);
    const WaveletBands bands(w, h, kLevels);
    const int count = WaveletBands::Count(kLevels);
    const Histograms histograms(3 * count, threads, [&](int slice, int slices, auto add) {
        // Slices are contiguous ranges of rows that cover each row once: 10 rows in 4 slices give
        // 0-2, 2-5, 5-7 and 7-10, ends excluded. The product is 64-bit so that it cannot overflow.
        const std::int32_t begin = static_cast<std::int32_t>(std::int64_t{h} * slice / slices);
        const std::int32_t end = static_cast<std::int32_t>(std::int64_t{h} * (slice + 1) / slices);
        for (std::int32_t i = begin; i < end; ++i)
            for (std::int32_t j = 0; j < w; ++j) {
                const int band = bands.Band(i, j);
                const std::size_t at = static_cast<std::size_t>(i) * w + j;
                // Here the planes are interleaved within each band, unlike the block counts, and
                // the sums below must read them with the same index.
                for (int p = 0; p < 3; ++p) add(3 * band + p, copy.m_planes[p][at]);
            }
    });
    n.bandBpp.assign(count, 0.0);
    // Bits are divided by the pixels of the whole picture, not of the band, so the bands' values
    // can be added up: 1000 bits in a 100 x 100 picture count as 0.1.
    for (int b = 0; b < count; ++b)
        for (int p = 0; p < 3; ++p)
            n.bandBpp[b] += Entropy::Bits(histograms.Bins(3 * b + p)) / static_cast<double>(samples);
}

}  // namespace

Numbers Measure(const PixelBuffer& original, const PixelBuffer& result, const PixelBuffer& current,
                const std::int32_t* const planes[3], const std::optional<LabStep>& step, int threads,
                const BlockRateTally* tally) {
    Numbers n;
    n.available = true;
    n.metrics = Metrics::Measure(original, result, threads);
    n.step = step;
    if (step) {
        if (step->codec == LabStep::Codec::Cosine) {
            // A tally saves running the codec again. One that is not quantised adds no estimate,
            // matching the zero-scale case above.
            if (!tally) {
                BlockRate(current, step->quality, threads, n);
            } else if (tally->Quantised()) {
                BlockRate(tally->Counts(), tally->Blocks(), current.width, current.height, n);
            }
        } else {
            // The only use of `planes`; the other paths never read it.
            WaveletRate(current, planes, step->quality, threads, n);
        }
    }
    return n;
}

}  // namespace LabMeasures
