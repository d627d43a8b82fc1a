#pragma once

#include <cstdint>

#include "core/CodecExecution.h"
#include "core/PixelBuffer.h"
#include "core/RowSink.h"
#include "core/RowSource.h"

class CBlockCodec;
class CWaveletCodec;

// How a quality from the user becomes a codec run. The window's transform commands
// and the command-line runner both come through here, so they cannot drift apart.
namespace CodecRun {

// The one quality rule: whatever number a user wrote becomes 1..100 by clamping,
// never an error. Two readings of the text come before it, each documented with its
// front end:
// - the command line (and the lab, which writes steps the same way) reads "dct:Q"
//   with LabStep::Parse: Q must be a whole number by the strict rule of
//   lab/NumberText, and text that is not one is a usage error;
// - the quality dialog (CMozaroDialog::QualityFromText) reads only the first three
//   characters, as atoi does, so that any text at all gives a quality
//   (docs/reliability.md, "Text in the quality field").
// The lab window's quality is a spin box already bounded to 1..100.
std::int32_t ClampQuality(long long quality);

// (100 - quality) * 0.02, product in double, rounded once to float.
float ScaleForQuality(std::int32_t quality);
// (100 - quality) * 0.2, product in double, rounded once to float.
float ThresholdForQuality(std::int32_t quality);

// Compress and Decompress at the quality's scale in one pass (CompressAndDecompress),
// run as `execution` says: the pixels hold the result. `rows` hears of the pixel rows
// as the last pass writes them (core/RowSink.h). Without `execution`, the passes run
// as the environment says (CodecExecution::FromEnvironment), as the window's do.
void RunCosine(CBlockCodec& codec, std::int32_t quality);
void RunCosine(CBlockCodec& codec, std::int32_t quality, const CodecExecution::Settings& execution, RowSink rows = {});
// The same pixels through RoundTrip, for a session that never reads the block
// codec's coefficients (the command-line runner): its storage is never touched.
void RunCosinePixels(CBlockCodec& codec, std::int32_t quality, const CodecExecution::Settings& execution, RowSink rows,
                     RowSource need = {});
// Compress(4) at the quality's threshold and WriteBack in one pass: the pixels hold
// the result, and `rows` hears of them as they are written. Without `execution`, as
// the environment says.
void RunWavelet(CWaveletCodec& codec, std::int32_t quality);
void RunWavelet(CWaveletCodec& codec, std::int32_t quality, const CodecExecution::Settings& execution,
                RowSink rows = {});
// The pixels a fresh wavelet codec over `loaded` gives after one RunWavelet, written
// into `pixels`, without building the codec (CWaveletCodec::RoundTrip).
void RunWaveletOnce(const PixelBuffer& loaded, const PixelBuffer& pixels, std::int32_t quality,
                    CodecExecution::SimdPath simd, int threads, RowSink rows, RowSource need = {});

}  // namespace CodecRun
