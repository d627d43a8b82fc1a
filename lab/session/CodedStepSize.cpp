#include "lab/session/CodedStepSize.h"

#include <cstring>

#include "codec/CodecRun.h"
#include "codec/block/BlockQuantiser.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "codec/wavelet/WaveletTiles.h"
#include "core/CodecExecution.h"
#include "lab/CodedSizes.h"
#include "lab/coding/CodedFile.h"
#include "lab/session/LabSession.h"

namespace {

// Each block quantised from the session's forward sums as Compress quantises it, so
// no codec pass runs again for the file.
CodedSize Block(const LabSession& session, std::int32_t quality) {
    const float scale = CodecRun::ScaleForQuality(quality);
    if (scale == 0.0f) return {};
    const PixelBuffer& current = session.Current();
    const std::int32_t cols = (current.width + 7) / 8;
    const std::size_t count = static_cast<std::size_t>(cols) * static_cast<std::size_t>((current.height + 7) / 8);
    const FloatBlock* sums = session.BlockSums();
    const BlockQuantiser quantiser(scale);
    // The quantised values are whole numbers within 16 bits (CBlockCodec::kLargestQuantised).
    const CodedFile::BlockRows rows = [&](std::int32_t first, std::int32_t last, std::int16_t* out) {
        alignas(64) float block[64];
        const std::size_t end = static_cast<std::size_t>(last) * static_cast<std::size_t>(cols);
        for (std::size_t b = static_cast<std::size_t>(first) * static_cast<std::size_t>(cols); b < end; ++b)
            for (int p = 0; p < 3; ++p) {
                quantiser.Quantise(sums[p * count + b].m_data, p, block);
                for (int k = 0; k < 64; ++k) *out++ = static_cast<std::int16_t>(block[k]);
            }
    };
    const std::vector<std::uint8_t> file = CodedFile::EncodeBlock(
        current.width, current.height, CodedFile::Coder::Huffman, quality, rows, session.Threads());
    return CodedSizes::Of(file.size(), current.width, current.height);
}

bool PlanesAsLoaded(const LabSession& session) {
    for (std::size_t i = 0; i < session.Position(); ++i)
        if (session.Steps()[i].codec == LabStep::Codec::Wavelet) return false;
    return true;
}

CodedSize Wavelet(const LabSession& session, std::int32_t quality) {
    const float threshold = CodecRun::ThresholdForQuality(quality);
    const PixelBuffer& loaded = session.Original();
    if (PlanesAsLoaded(session)) {
        // The planes are the picture as loaded: the file --encode writes, its
        // coefficients made tile by tile from the pixels, with no planes held.
        const std::vector<std::uint8_t> file = CodedFile::EncodeWavelet(
            loaded.width, loaded.height, quality,
            [&](std::int32_t first, std::int32_t last, std::int16_t* const planes[3], std::ptrdiff_t stride) {
                WaveletTiles::Coefficients(loaded, threshold, first, last, planes, stride);
            },
            session.Threads());
        return CodedSizes::Of(file.size(), loaded.width, loaded.height);
    }
    // Planes that earlier wavelet steps left: their decomposition and reset on a copy,
    // as the step makes them (12 bytes per pixel for the time of the call).
    CWaveletCodec copy(loaded, CodecExecution::SimdFromEnvironment(), session.Threads());
    const std::size_t samples = static_cast<std::size_t>(copy.Width()) * static_cast<std::size_t>(copy.Height());
    const std::int32_t* const* planes = session.WaveletPlanes();
    for (int k = 0; k < 3; ++k) std::memcpy(copy.Planes()[k], planes[k], samples * sizeof(std::int32_t));
    copy.Decompose(WaveletTiles::kLevels, session.Threads());
    copy.Threshold(WaveletTiles::kLevels, threshold);
    return CodedSizes::Wavelet(copy.Planes(), copy.Width(), copy.Height(), quality, session.Threads());
}

}  // namespace

CodedSize CodedStepSize::Of(const LabSession& session, const LabStep& step) {
    return step.codec == LabStep::Codec::Cosine ? Block(session, step.quality) : Wavelet(session, step.quality);
}
