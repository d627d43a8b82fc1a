// libFuzzer entry point for the webp reference codec's decoder on any bytes: the
// size the headers declare, then a decode into a picture of that size, and one into a
// picture of another size, which must be refused. Whatever the bytes, nothing is read
// or written outside the file and the picture.
#include <cstddef>
#include <cstdint>

#include "adapters/libwebp/WebpCodec.h"
#include "core/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!WebpCodec::Size(data, size, &width, &height)) return 0;
    // Keep each run short: a few bytes may legally declare a very large picture.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > (1u << 20)) return 0;
    const WebpCodec codec;
    const auto picture = Bitmap::Create(width, height);
    if (!picture) return 0;
    (void)codec.Decode(data, size, 1, picture->Pixels());
    const auto other = Bitmap::Create(width + 1, height);
    if (other && codec.Decode(data, size, 1, other->Pixels()).Ok()) __builtin_trap();
    return 0;
}
