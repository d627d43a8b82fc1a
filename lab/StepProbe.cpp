#include "lab/StepProbe.h"

#include <cstring>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "lab/RateEstimate.h"
#include "lab/WaveletRates.h"

Rate StepProbe::RunCosine(CBlockCodec& codec, std::int32_t quality, int threads) {
    codec.m_scale = CodecRun::ScaleForQuality(quality);
    codec.Compress();
    const Rate rate = RateEstimate::Block(codec, threads);
    codec.Decompress();
    return rate;
}

Rate StepProbe::RunWavelet(CWaveletCodec& codec, std::int32_t quality, int threads) {
    // A codec built to load its planes with its first pass has not read them yet; the
    // pixels have not changed since it was built, so loading them now is the same.
    if (!codec.PlanesLoaded()) codec.LoadPlanes();
    Rate rate;
    {
        CWaveletCodec copy(codec.m_pixels, CodecExecution::SimdPath::Plain, codec.m_threads);
        const std::size_t samples = static_cast<std::size_t>(codec.m_width) * static_cast<std::size_t>(codec.m_height);
        for (int k = 0; k < 3; ++k) std::memcpy(copy.m_planes[k], codec.m_planes[k], samples * sizeof(std::int32_t));
        copy.Decompose(4);
        rate = WaveletRates(copy.m_planes, codec.m_width, codec.m_height, 4, threads)
                   .At(CodecRun::ThresholdForQuality(quality));
    }
    CodecRun::RunWavelet(codec, quality);
    return rate;
}
