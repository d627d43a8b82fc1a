#pragma once

#include <cstdint>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/Histograms.h"
#include "lab/Rate.h"

// Rate estimates of the wavelet codec's thresholded planes. Built once from the planes
// after the decomposition (before the reset), it gives the estimate at any detail
// threshold up to kMaxThreshold without touching the planes again: the reset only
// ever moves positions whose summed offset |s| is below the threshold, a whole number
// below 20 at every quality, so their values are kept aside by |s| and moved to 128
// when the threshold takes them.
//
// The estimate: for each plane and band (WaveletBands), the histogram of the integer
// values; bits = sum over planes and bands of H x the band's size; bpp = bits / (W x H);
// the zero fraction is the share of detail samples equal to 128 (a zero difference).
class WaveletRates {
public:
    // The largest threshold At() takes: quality 1 gives 19.8.
    static constexpr float kMaxThreshold = 20.0f;

    // `planes` hold a `levels`-level decomposition of a width x height picture.
    WaveletRates(const std::int32_t* const planes[3], std::int32_t width, std::int32_t height, std::int32_t levels,
                 int threads = 0);

    // The estimates of a step that starts from `planes`, a wavelet codec's planes over
    // `pixels` (as loaded or after earlier steps): their `levels`-level decomposition,
    // made on a copy. Throws std::bad_alloc when the copy cannot be had.
    static WaveletRates OfPlanes(const PixelBuffer& pixels, const std::int32_t* const planes[3], std::int32_t levels,
                                 int threads = 0);
    // The same for a step that starts from the picture as loaded (a fresh codec's
    // planes).
    static WaveletRates OfPicture(const PixelBuffer& pixels, std::int32_t levels, int threads = 0);

    // The estimate after the codec's reset at `threshold` (0 to kMaxThreshold); with 0
    // the planes' values as they are.
    Rate At(float threshold) const;
    // The bits of each band (WaveletBands numbering), the three planes' summed, after
    // the reset at `threshold`: what At() adds up.
    std::vector<double> BandBits(float threshold) const;

private:
    // Histogram 3 * band + plane after the reset at `threshold`, and where its value 128
    // is counted.
    std::vector<std::uint64_t> Counts(int band, int plane, float threshold, std::size_t* at128) const;

    // Reset candidates are kept for |s| = 0 .. kCandidates - 1.
    static constexpr int kCandidates = 20;
    std::int32_t m_width;
    std::int32_t m_height;
    int m_bands;
    // Every value: histogram 3 * band + plane.
    Histograms m_all;
    // The values of the positions the reset may take (outside the codec's low band,
    // |s| below kCandidates): histogram (|s| * bands + band) * 3 + plane.
    Histograms m_candidates;
};
