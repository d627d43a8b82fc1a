#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/bitmap/Bitmap.h"

// Reads BMP files of any common kind into 24-bit pixel memory. Every header field is
// checked before anything is allocated; a bad file gives a reason, never an exception.
class BmpReader {
public:
    struct Result {
        std::unique_ptr<Bitmap> bitmap;  // set on success
        std::string error;               // set on failure: "not a BMP file", "truncated pixel data", ...
    };

    static Result LoadFile(const std::string& path);
    static Result Decode(const std::uint8_t* data, std::size_t size);
};
