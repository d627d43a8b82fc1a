// libFuzzer entry point for the j2k reference codec's decoder (JPEG 2000 through its
// library) on any bytes: decoded or refused with a reason, never outside its memory.
// Each input is tried at the seeds' size, 24 x 16, and at a small size taken from its
// last two bytes, so that the size checks see both a match and a mismatch.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "adapters/openjpeg/J2kCodec.h"
#include "core/PixelBuffer.h"

namespace {

void Try(const std::uint8_t* data, std::size_t size, std::int32_t width, std::int32_t height, int threads) {
    std::vector<std::uint8_t> memory(PixelBuffer::StrideFor(width) * static_cast<std::size_t>(height));
    PixelBuffer out;
    out.base = memory.data();
    out.width = width;
    out.height = height;
    out.stride = PixelBuffer::StrideFor(width);
    const Status status = J2kCodec().Decode(data, size, threads, out);
    if (!status.Ok() && status.Message().empty()) std::abort();  // a refusal must say why
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int threads = 1 + static_cast<int>(size % 3);
    Try(data, size, 24, 16, threads);
    if (size >= 2) Try(data, size, 1 + data[size - 1] % 64, 1 + data[size - 2] % 64, threads);
    return 0;
}
