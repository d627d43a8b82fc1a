#include "lab/StepProbe.h"

#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "lab/CodedSizes.h"
#include "lab/RateEstimate.h"
#include "lab/WaveletRates.h"

Rate StepProbe::RunCosine(CBlockCodec& codec, std::int32_t quality, int threads) {
    const CBlockCodec::Run run{CodecRun::ScaleForQuality(quality), CodecExecution::FromEnvironment()};
    codec.Compress(run);
    Rate rate = RateEstimate::Block(codec, threads);
    if (rate.available) CodedSizes::Block(codec, quality, false, threads > 0 ? threads : run.execution.threads, &rate);
    codec.Decompress(run);
    return rate;
}

// The step through the codec's own steps, so that the thresholded decomposition can be
// measured and coded between them: Decompose, Threshold, Reconstruct and WriteBack
// give the planes and pixels of the fused pass (the path suites hold them equal).
Rate StepProbe::RunWavelet(CWaveletCodec& codec, std::int32_t quality, int threads) {
    // A codec built to load its planes with its first pass has not read them yet; the
    // pixels have not changed since it was built, so loading them now is the same.
    const CodecExecution::Settings execution = CodecExecution::FromEnvironment();
    if (!codec.PlanesLoaded()) codec.LoadPlanes(execution);
    const int workers = threads > 0 ? threads : execution.threads;
    const float threshold = CodecRun::ThresholdForQuality(quality);
    const std::int32_t* const* planes = codec.Planes();
    codec.Decompose(4, workers);
    Rate rate = WaveletRates(planes, codec.Width(), codec.Height(), 4, threads).At(threshold);
    codec.Threshold(4, threshold);
    rate.coded = CodedSizes::Wavelet(planes, codec.Width(), codec.Height(), quality, workers);
    rate.coder = "context";
    std::vector<std::int32_t> temp(CWaveletCodec::TempSize(codec.Width(), codec.Height()));
    codec.Reconstruct(4, temp.data());
    codec.WriteBack(execution);
    return rate;
}
