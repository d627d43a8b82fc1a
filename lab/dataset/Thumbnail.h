#pragma once

#include <string>

#include "core/PixelBuffer.h"

// A small copy of a picture for a page: shrunk to fit a `side` x `side` box (never
// enlarged), each pixel the mean of the source pixels its area covers, as a 24-bit BMP
// in a data: URI (no file beside the page, nothing fetched).
class Thumbnail {
public:
    static std::string DataUri(const PixelBuffer& picture, int side);
    // RFC 4648 base64 with padding.
    static std::string Base64(const std::string& bytes);
};
