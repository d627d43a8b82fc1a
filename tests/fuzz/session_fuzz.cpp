// libFuzzer entry point for a short codec session on whatever the BMP reader accepts:
// the cosine and the wavelet codec at a quality taken from the input's first byte,
// as the window's commands run them. The codecs check nothing themselves, so this
// shows that every picture the reader hands out is one they can work on.
#include <cstddef>
#include <cstdint>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "platform/bitmap/BmpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int quality = CodecRun::ClampQuality(data[0] % 101);
    const BmpReader::Result result = BmpReader::Decode(data + 1, size - 1);
    if (!result.bitmap) return 0;
    const PixelBuffer& pixels = result.bitmap->Pixels();
    // Keep each run short: tiny RLE files can declare very large pictures.
    if (static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) > (1u << 18)) return 0;
    CBlockCodec block(pixels);
    CWaveletCodec wavelet(pixels);
    CodecRun::RunCosine(block, quality);
    CodecRun::RunWavelet(wavelet, quality);
    CodecRun::RunCosine(block, 101 - quality);
    return 0;
}
