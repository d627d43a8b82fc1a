#pragma once

#include <string>

#include "codec/PixelBuffer.h"

// Writes pixels as a 24-bit bottom-up BMP with a BITMAPINFOHEADER. The file is
// written to a temporary beside the target and renamed over it, so a failure never
// leaves a partial file.
class BmpWriter {
public:
    // Returns true on success; on failure fills `error` with a reason.
    static bool SaveFile(const std::string& path, const PixelBuffer& pixels, std::string* error);
};
