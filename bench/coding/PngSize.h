#pragma once

#include <cstddef>

#include "core/PixelBuffer.h"

// The bytes of the picture as a PNG file written by libpng with its default settings
// (8-bit RGB, no interlacing; filters and compression level left as libpng chooses).
std::size_t PngSize(const PixelBuffer& pixels);
