#pragma once

#include <string>

#include "codec/PixelBuffer.h"

// Writes pixels as a 24-bit bottom-up BMP with a BITMAPINFOHEADER, through an
// OutputFile: a failure never leaves a partial file, links stay links, and devices
// and FIFOs are written straight into.
class BmpWriter {
public:
    // Returns true on success; on failure fills `error` with a reason.
    static bool SaveFile(const std::string& path, const PixelBuffer& pixels, std::string* error);
};
