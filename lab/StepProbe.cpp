#include "lab/StepProbe.h"

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "lab/RateEstimate.h"
#include "lab/WaveletRates.h"

Rate StepProbe::RunCosine(CBlockCodec& codec, std::int32_t quality, int threads) {
    const CBlockCodec::Run run{CodecRun::ScaleForQuality(quality), CodecExecution::FromEnvironment()};
    codec.Compress(run);
    const Rate rate = RateEstimate::Block(codec, threads);
    codec.Decompress(run);
    return rate;
}

Rate StepProbe::RunWavelet(CWaveletCodec& codec, std::int32_t quality, int threads) {
    // A codec built to load its planes with its first pass has not read them yet; the
    // pixels have not changed since it was built, so loading them now is the same.
    if (!codec.PlanesLoaded()) codec.LoadPlanes(CodecExecution::FromEnvironment());
    const Rate rate =
        WaveletRates::OfPlanes(codec.Pixels(), codec.Planes(), 4, threads).At(CodecRun::ThresholdForQuality(quality));
    CodecRun::RunWavelet(codec, quality);
    return rate;
}
