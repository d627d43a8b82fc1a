/*
 * Compares the leading bytes with one signature after another, testing the size before each look,
 * so that a short or empty file gives nullptr and no byte past its end is read.
 */
#include "lab/dataset/PictureKind.h"

#include <cstring>

const char* PictureKind::Of(const unsigned char* b, std::size_t size) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(b, kPng, 8) == 0) return "png";
    if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return "jpeg";
    if (size >= 2 && b[0] == 'B' && b[1] == 'M') return "bmp";
    const auto space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    if (size >= 3 && b[0] == 'P' && (b[1] == '5' || b[1] == '6') && space(b[2])) return b[1] == '5' ? "pgm" : "ppm";
    return nullptr;
}
