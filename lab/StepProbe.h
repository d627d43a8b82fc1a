#pragma once

#include <cstdint>

#include "lab/Rate.h"

class CBlockCodec;
class CWaveletCodec;

// A codec step run exactly as the transform commands run it (CodecRun's parameters,
// the same passes, the same bytes), which also reports the rate estimate of what the
// step produced.
class StepProbe {
public:
    // Compress, the estimate from the quantised coefficients, Decompress.
    static Rate RunCosine(CBlockCodec& codec, std::int32_t quality, int threads = 0);
    // The estimate from a copy of the planes, decomposed and thresholded with the
    // codec's own steps; then the codec's ordinary Compress(4) and WriteBack.
    static Rate RunWavelet(CWaveletCodec& codec, std::int32_t quality, int threads = 0);
};
