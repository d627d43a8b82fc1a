#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/PixelBuffer.h"
#include "core/Status.h"

class OutputFile;

// Writes pixels as a 24-bit bottom-up BMP with a BITMAPINFOHEADER, through an
// OutputFile: a failure never leaves a partial file, links stay links, and devices
// and FIFOs are written straight into.
class BmpWriter {
public:
    // Fails with a reason such as "cannot write file: ...".
    static Status SaveFile(const std::string& path, const PixelBuffer& pixels);

    static constexpr std::size_t kHeaderBytes = 14 + 40;
    // The file header for `pixels` and the file's bytes per row; fails when there is
    // no picture or it is too large for a BMP file.
    static Status MakeHeader(const PixelBuffer& pixels, std::uint8_t (&header)[kHeaderBytes], std::size_t* fileStride);
    // The rows of `rows` in file layout (zero padding), appended to `file`.
    static Status WriteRows(OutputFile& file, const PixelBuffer& rows, std::size_t fileStride);
};
