#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Bitmap.h"
#include "core/MemoryRoom.h"
#include "core/Status.h"
#include "platform/bitmap/BmpRowReader.h"

// Reads BMP files of any common kind into 24-bit pixel memory. Every header field is
// checked before anything is allocated; a bad file gives a reason, never an exception.
class BmpReader {
public:
    struct Result {
        std::unique_ptr<Bitmap> bitmap;  // set on success
        Status status;                   // failed: "not a BMP file", "truncated pixel data", ...
        // With deferred rows, for a file whose rows are the pixel memory's own: the
        // rows, not read yet (the bitmap's pixels are zero until they are). Declared
        // after the bitmap, so that it goes first: a read-ahead stops before the
        // pixels it reads into are freed.
        std::unique_ptr<BmpRowReader> rows;
    };

    // `fits` is asked once the header gives the picture's size and before its pixels
    // are allocated; a picture it refuses is refused as "picture too large for
    // memory". A caller that builds codecs over the picture asks with them
    // (PictureMemory::Question); without `fits` the pixels alone are weighed.
    static Result LoadFile(const std::string& path, const MemoryRoom::PictureFits& fits = {});
    // Told of the picture's pixel memory once it is allocated and before any pixel is
    // read into it, so that a caller can start work that needs only the picture's
    // size and place (preparing its output) while the pixels are read. Returning false
    // stops the load: the result then has neither a bitmap nor a failed status, the caller
    // having given its own reason.
    struct Allocated {
        bool (*call)(void* context, const PixelBuffer& pixels);
        void* context;
    };
    // With `deferRows` a 24-bit bottom-up file without compression leaves its rows to
    // be read as they are needed, through Result::rows; any other file is read whole.
    static Result LoadFile(const std::string& path, const MemoryRoom::PictureFits& fits, Allocated allocated,
                           bool deferRows = false);
    static Result Decode(const std::uint8_t* data, std::size_t size, const MemoryRoom::PictureFits& fits = {});

    // The width and height of the picture in a file, from its headers (and palette)
    // alone, without reading a pixel: false, with nothing set, for a file that the
    // header checks of LoadFile refuse. Whether the picture fits in memory is not
    // asked.
    static bool ReadSize(const std::string& path, std::int32_t* width, std::int32_t* height);
};
