#pragma once

#include <cstddef>
#include <cstdint>

#include "lab/Rate.h"

class CBlockCodec;
class Histograms;

// Rate estimates of what a codec step produced, as the zeroth-order entropy of its
// integer coefficients (the ideal cost of a memoryless entropy coder).
class RateEstimate {
public:
    // The block codec after Compress (or QuantiseSums), before Decompress dequantises:
    // for each plane (Y, Cr, Cb) and each of the 64 coefficient positions, the
    // histogram of the quantised coefficients over all blocks; bits = sum of H x the
    // number of blocks; the zero fraction over all coefficients. At scale 0 the
    // coefficients are not quantised: not available.
    static Rate Block(const CBlockCodec& codec, int threads = 0);
    // The block codec's histograms (3 x 64, histogram 64 * plane + position) of the
    // quantised coefficients of `blocks` blocks, counted over a width x height picture.
    static Histograms BlockHistograms(const CBlockCodec& codec, int threads = 0);
    static Rate Block(const Histograms& histograms, std::size_t blocks, std::int32_t width, std::int32_t height);

    // The wavelet codec's planes after the decomposition and the reset, before the
    // reconstruction (see WaveletRates for the bands).
    static Rate Wavelet(const std::int32_t* const planes[3], std::int32_t width, std::int32_t height,
                        std::int32_t levels, int threads = 0);
};
