#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/PixelBuffer.h"
#include "core/Status.h"

// Binary PPM (P6) files, the plainest picture an outside command reads or writes:
// written with 8-bit samples, read with any largest sample value 1..65535 (two bytes
// a sample, big-endian, above 255) and scaled to 8 bits. Comments (# to the end of a
// line) may stand wherever the header allows white space.
class PpmFile {
public:
    // The file for `pixels` (both sides positive): header and rows, top row first.
    static std::vector<std::uint8_t> Encode(const PixelBuffer& pixels);

    struct Header {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint32_t maxValue = 0;
        std::size_t pixelOffset = 0;  // where the samples start
    };
    // The header of `size` bytes at `data`, every field checked; failed with a reason
    // ("not a PPM file", "bad PPM width", ...).
    static Status ReadHeader(const std::uint8_t* data, std::size_t size, Header* header);
    // The picture into `out`, whose size the caller set: a file of another size, or
    // one that ends early or holds a sample above its largest value, fails with a
    // reason. Bytes after the picture are ignored (a PPM file may hold more than one).
    static Status Decode(const std::uint8_t* data, std::size_t size, const PixelBuffer& out);
};
