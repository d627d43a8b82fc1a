/*
 * Estimates the coded size of quantised coefficients from the entropy of their histograms. For the
 * block codec, one overload counts the coefficient storage into histograms, and the other turns
 * histograms into bits, bits per pixel and a share of zeros, so counts gathered elsewhere can
 * enter at that second stage. Wavelet planes are passed to WaveletRates instead.
 */
#include "lab/RateEstimate.h"

#include "codec/block/CBlockCodec.h"
#include "core/CodecExecution.h"
#include "lab/Entropy.h"
#include "lab/Histograms.h"
#include "lab/WaveletRates.h"

Rate RateEstimate::Block(const CBlockCodec& codec, int threads) {
    // The default Rate has available false and a bpp of 0, so check the flag before using
    // CompressionRatio().
    if (codec.Scale() == 0.0f) return Rate{};
    return Block(BlockHistograms(codec, threads), codec.BlockCount(), codec.Width(), codec.Height());
}

Histograms RateEstimate::BlockHistograms(const CBlockCodec& codec, int threads) {
    if (threads <= 0) threads = CodecExecution::ThreadsFromEnvironment();
    const std::size_t count = codec.BlockCount();
    const FloatBlock* planes[3] = {codec.Blocks(0), codec.Blocks(1), codec.Blocks(2)};
    // Histogram 64 * plane + k. The coefficients are whole numbers held as floats.
    return Histograms(3 * 64, threads, [&](int s, int n, auto add) {
        // Multiplying before dividing makes neighbouring shares meet exactly: 10 blocks in 4
        // shares split at 0, 2, 5, 7 and 10.
        const std::size_t first = count * static_cast<std::size_t>(s) / static_cast<std::size_t>(n);
        const std::size_t end = count * static_cast<std::size_t>(s + 1) / static_cast<std::size_t>(n);
        for (int p = 0; p < 3; ++p) {
            for (std::size_t b = first; b < end; ++b) {
                const float* c = planes[p][b].m_data;
                for (int k = 0; k < 64; ++k) add(64 * p + k, static_cast<std::int32_t>(c[k]));
            }
        }
    });
}

Rate RateEstimate::Block(const Histograms& histograms, std::size_t blocks, std::int32_t width, std::int32_t height) {
    Rate rate;
    std::uint64_t zeros = 0;
    for (int h = 0; h < histograms.Count(); ++h) {
        rate.bits += Entropy::Bits(histograms.Bins(h));
        zeros += histograms.CountOf(h, 0);
    }
    rate.available = true;
    rate.bpp = rate.bits / (static_cast<double>(width) * static_cast<double>(height));
    rate.zeroFraction = static_cast<double>(zeros) / (static_cast<double>(blocks) * 3.0 * 64.0);
    return rate;
}

Rate RateEstimate::Wavelet(const std::int32_t* const planes[3], std::int32_t width, std::int32_t height,
                           std::int32_t levels, int threads) {
    // The planes come in already reset, hence threshold 0; StepProbe, which passes planes not yet
    // thresholded, asks for the quality's threshold.
    return WaveletRates(planes, width, height, levels, threads).At(0.0f);
}
