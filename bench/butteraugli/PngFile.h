#pragma once

#include <string>

#include "core/PixelBuffer.h"

// Writes the picture as an 8-bit RGB PNG file with libpng, rows as the picture is
// shown, and no colour chunk (sRGB, gAMA, iCCP): a reader that honours them would
// otherwise take the pixels as something other than plain sRGB. False when the file
// cannot be written.
bool WritePngFile(const std::string& path, const PixelBuffer& pixels);
