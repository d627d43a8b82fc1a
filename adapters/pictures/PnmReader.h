#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Bitmap.h"
#include "core/MemoryRoom.h"
#include "core/Status.h"

// Reads binary PGM (P5, grey) and PPM (P6, colour) files into 24-bit pixel memory.
// The header's fields (width, height, the largest sample value "maxval", 1..65535)
// may be parted by any whitespace and # comments; each is checked before use. Samples
// are scaled from 0..maxval to 0..255 rounding to nearest, (v * 255 + maxval / 2) /
// maxval, which for 16-bit files (maxval above 255, two bytes a sample, the high one
// first) is the PNG reader's (v * 255 + 32767) / 65535; a sample above maxval is
// refused. Grey is repeated into the three colours. Only the first picture of a file
// is read. The size is checked and the `fits` question asked before any pixel memory
// is allocated.
class PnmReader {
public:
    struct Result {
        std::unique_ptr<Bitmap> bitmap;  // set on success
        Status status;                   // failed: "not a PPM or PGM file", "truncated pixel data", ...
        bool sixteenBit = false;         // two bytes a sample, rounded to 8 bits
    };

    // True when `size` bytes start as a binary PGM or PPM file does ("P5" or "P6" and
    // whitespace).
    static bool Signature(const std::uint8_t* data, std::size_t size);

    // `fits` as for the other readers (see BmpReader): asked before the pixels are
    // allocated; without it the pixels alone are weighed.
    static Result LoadFile(const std::string& path, const MemoryRoom::PictureFits& fits = {});
    static Result Decode(const std::uint8_t* data, std::size_t size, const MemoryRoom::PictureFits& fits = {});
};
