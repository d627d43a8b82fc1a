// libFuzzer entry point for the BMP reader: any input must be decoded or refused with a
// reason, without reading outside the input or the pixel memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/bitmap/BmpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const BmpReader::Result result = BmpReader::Decode(data, size);
    if (!result.bitmap) {
        if (result.status.Ok()) {
            std::abort();  // a refusal must say why
        }
        return 0;
    }
    // Read every byte of the pixel memory, so that ASan sees any row past the end. Very
    // large pictures (tiny RLE files may declare hundreds of megapixels) get their first
    // and last rows read only, to keep each run fast.
    const PixelBuffer& p = result.bitmap->Pixels();
    const std::size_t total = p.stride * static_cast<std::size_t>(p.height);
    volatile std::uint8_t sink = 0;
    if (total <= (std::size_t{1} << 24)) {
        for (std::size_t i = 0; i < total; ++i) {
            sink = sink + p.base[i];
        }
    } else {
        for (std::size_t i = 0; i < p.stride; ++i) {
            sink = sink + p.base[i] + p.base[total - 1 - i];
        }
    }
    return 0;
}
