#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/PixelBuffer.h"

class OutputFile;

// Writes pixels as a 24-bit bottom-up BMP with a BITMAPINFOHEADER, through an
// OutputFile: a failure never leaves a partial file, links stay links, and devices
// and FIFOs are written straight into.
class BmpWriter {
public:
    // Returns true on success; on failure fills `error` with a reason.
    static bool SaveFile(const std::string& path, const PixelBuffer& pixels, std::string* error);

    static constexpr std::size_t kHeaderBytes = 14 + 40;
    // The file header for `pixels` and the file's bytes per row; false with a reason
    // when there is no picture or it is too large for a BMP file.
    static bool MakeHeader(const PixelBuffer& pixels, std::uint8_t (&header)[kHeaderBytes], std::size_t* fileStride,
                           std::string* error);
    // The rows of `rows` in file layout (zero padding), appended to `file`.
    static bool WriteRows(OutputFile& file, const PixelBuffer& rows, std::size_t fileStride, std::string* error);
};
