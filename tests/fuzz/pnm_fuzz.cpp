// libFuzzer entry point for the PPM/PGM reader: any input must be decoded or refused with a
// reason, without reading outside the input or the pixel memory. Pictures of more
// than 4 megapixels are refused from their headers, as a caller with little memory
// would refuse them, so that each run stays fast.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "adapters/pictures/PnmReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto fits = [](std::int32_t width, std::int32_t height) {
        return static_cast<std::int64_t>(width) * height <= (std::int64_t{1} << 22);
    };
    const PnmReader::Result result = PnmReader::Decode(data, size, fits);
    if (!result.bitmap) {
        if (result.status.Ok()) std::abort();  // a refusal must say why
        return 0;
    }
    // Read every byte of the pixel memory, so that ASan sees any row past the end.
    const PixelBuffer& p = result.bitmap->Pixels();
    const std::size_t total = p.stride * static_cast<std::size_t>(p.height);
    volatile std::uint8_t sink = 0;
    for (std::size_t i = 0; i < total; ++i) sink = sink + p.base[i];
    return 0;
}
