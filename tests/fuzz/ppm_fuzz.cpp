// The PPM reader of outside commands' output on any bytes: into a picture of the size
// its header gives (when that is small) and into a fixed one. It must refuse or accept
// within its bounds, never read past the input or write past the picture.
#include <cstddef>
#include <cstdint>

#include "adapters/command/PpmFile.h"
#include "core/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PpmFile::Header header;
    if (PpmFile::ReadHeader(data, size, &header).Ok() &&
        static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height) <= (1u << 16)) {
        Bitmap sized(header.width, header.height);
        (void)PpmFile::Decode(data, size, sized.Pixels());
    }
    Bitmap fixed(3, 2);
    (void)PpmFile::Decode(data, size, fixed.Pixels());
    return 0;
}
