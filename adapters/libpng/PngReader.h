#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Bitmap.h"
#include "core/MemoryRoom.h"
#include "core/Status.h"

// Reads PNG files (every colour type and bit depth, interlaced or not) into 24-bit
// pixel memory through libpng. The samples are taken as stored: gamma, colour profiles
// and the background colour are ignored; grey is repeated into the three colours, a
// palette is looked up; 16-bit samples are rounded to 8 bits as v * 255 / 65535; an
// alpha channel (or a tRNS chunk) is dropped, the colours kept as they are, never
// blended. Only the header, the palette and the pixels are read: every other chunk is
// skipped unread, so no text or profile can take memory. The header's size is checked
// and the `fits` question asked before any pixel memory is allocated; a damaged file
// gives a reason, never an exception or a crash.
class PngReader {
public:
    struct Result {
        std::unique_ptr<Bitmap> bitmap;  // set on success
        Status status;                   // failed: "not a PNG file", "truncated file", ...
        bool alphaDropped = false;       // the file had alpha or a transparent colour
        bool sixteenBit = false;         // its samples were 16-bit, rounded to 8
    };

    // True when this build reads PNG files (libpng was found).
    static bool Available();

    // True when `size` bytes start as a PNG file does.
    static bool Signature(const std::uint8_t* data, std::size_t size);

    // `fits` is asked once the header gives the picture's size and before its pixels
    // are allocated; a picture it refuses is refused as "picture too large for memory".
    // Without `fits` the pixels alone are weighed.
    static Result LoadFile(const std::string& path, const MemoryRoom::PictureFits& fits = {});
    static Result Decode(const std::uint8_t* data, std::size_t size, const MemoryRoom::PictureFits& fits = {});
};
