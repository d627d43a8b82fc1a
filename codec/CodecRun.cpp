/*
 * Turns a quality into the number each codec takes, a scale for the block codec or a threshold for
 * the wavelet codec, and forwards the run. The short overloads fetch the environment's settings
 * and call the full ones. The run functions do not clamp, so a caller must bring the quality into
 * range first.
 */
#include "codec/CodecRun.h"

#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"

namespace CodecRun {

// Compares at full width before narrowing, so 4294967297 gives 100 where a plain cast would wrap
// to 1.
std::int32_t ClampQuality(long long quality) {
    if (quality > 100) return 100;
    if (quality < 1) return 1;
    return static_cast<std::int32_t>(quality);
}

// 100 - quality is a whole number; it is multiplied by the double constant and the
// product rounded once to float, so quality 50 gives exactly 1.0f and quality 1 the
// float nearest 1.98.
float ScaleForQuality(std::int32_t quality) { return static_cast<float>((100 - quality) * 0.02); }

// Quality 50 gives 10 and quality 100 gives 0.
float ThresholdForQuality(std::int32_t quality) { return static_cast<float>((100 - quality) * 0.2); }

void RunCosine(CBlockCodec& codec, std::int32_t quality) {
    RunCosine(codec, quality, CodecExecution::FromEnvironment());
}

void RunCosine(CBlockCodec& codec, std::int32_t quality, const CodecExecution::Settings& execution, RowSink rows) {
    codec.CompressAndDecompress({ScaleForQuality(quality), execution}, rows);
}

void RunCosinePixels(CBlockCodec& codec, std::int32_t quality, const CodecExecution::Settings& execution, RowSink rows,
                     RowSource need) {
    codec.RoundTrip({ScaleForQuality(quality), execution}, rows, need);
}

void RunWavelet(CWaveletCodec& codec, std::int32_t quality) {
    RunWavelet(codec, quality, CodecExecution::FromEnvironment());
}

void RunWavelet(CWaveletCodec& codec, std::int32_t quality, const CodecExecution::Settings& execution, RowSink rows) {
    // The label in SweepMode::Svg spells out these 4 levels as text, so a change here must reach
    // it too.
    codec.CompressAndWriteBack(4, {ThresholdForQuality(quality), execution}, rows);
}

void RunWaveletOnce(const PixelBuffer& loaded, const PixelBuffer& pixels, std::int32_t quality,
                    CodecExecution::SimdPath simd, int threads, RowSink rows, RowSource need) {
    CWaveletCodec::RoundTrip(loaded, pixels, ThresholdForQuality(quality), simd, threads, rows, need);
}

}  // namespace CodecRun
