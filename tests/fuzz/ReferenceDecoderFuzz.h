#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/PixelBuffer.h"
#include "core/Status.h"

// The body of the reference codecs' decoder harnesses (avif_fuzz, jxl_fuzz, j2k_fuzz):
// any bytes are decoded or refused with a reason, never outside their memory. Each
// input is tried at the seeds' size, 24 x 16, and at a small size taken from its last
// two bytes, so that the size checks see both a match and a mismatch; the thread count
// comes from the input's size.
namespace reference_decoder_fuzz {

template <class Codec>
void Try(const std::uint8_t* data, std::size_t size, std::int32_t width, std::int32_t height, int threads) {
    std::vector<std::uint8_t> memory(PixelBuffer::StrideFor(width) * static_cast<std::size_t>(height));
    PixelBuffer out;
    out.base = memory.data();
    out.width = width;
    out.height = height;
    out.stride = PixelBuffer::StrideFor(width);
    const Status status = Codec().Decode(data, size, threads, out);
    if (!status.Ok() && status.Message().empty()) std::abort();  // a refusal must say why
}

template <class Codec>
int Run(const std::uint8_t* data, std::size_t size) {
    const int threads = 1 + static_cast<int>(size % 3);
    Try<Codec>(data, size, 24, 16, threads);
    if (size >= 2) Try<Codec>(data, size, 1 + data[size - 1] % 64, 1 + data[size - 2] % 64, threads);
    return 0;
}

}  // namespace reference_decoder_fuzz
