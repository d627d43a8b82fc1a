#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/PixelBuffer.h"

// The body of the picture readers' harnesses (png_fuzz, jpeg_fuzz, pnm_fuzz): any input
// is decoded or refused with a reason, without reading outside the input or the pixel
// memory. Pictures of more than 4 megapixels are refused from their headers, as a
// caller with little memory would refuse them, so that each run stays fast.
namespace picture_reader_fuzz {

template <class Reader>
int Run(const std::uint8_t* data, std::size_t size) {
    const auto fits = [](std::int32_t width, std::int32_t height) {
        return static_cast<std::int64_t>(width) * height <= (std::int64_t{1} << 22);
    };
    const typename Reader::Result result = Reader::Decode(data, size, fits);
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

}  // namespace picture_reader_fuzz
