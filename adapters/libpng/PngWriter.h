#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/PixelBuffer.h"
#include "core/Status.h"

// Writes pixels as a 24-bit RGB PNG through libpng: no other chunk (no time, text or
// colour profile), zlib level 3 and libpng's adaptive row filters, so the same pixels
// give the same bytes on every run with one libpng and zlib. Rows are compressed as
// they are read from the pixel memory and the file goes out in 64 KiB pieces through
// an OutputFile: a failure never leaves a partial file, links stay links, devices and
// FIFOs are written straight into.
class PngWriter {
public:
    // True when this build writes PNG files (libpng was found).
    static bool Available();

    // Fails with a reason such as "cannot write file: ...".
    static Status SaveFile(const std::string& path, const PixelBuffer& pixels);
    // The file's bytes in memory.
    static Status Encode(const PixelBuffer& pixels, std::vector<std::uint8_t>* file);
};
