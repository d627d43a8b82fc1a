#pragma once

#include <cstddef>

// Which picture file the first bytes of a file show, whatever its name: "bmp" ("BM"),
// "png" (its eight-byte signature), "jpeg" (FF D8 FF), "pgm" or "ppm" (binary P5 or
// P6 and a white-space byte), or nullptr for anything else. The readers themselves
// check the rest.
class PictureKind {
public:
    // How many first bytes Of looks at at most.
    static constexpr std::size_t kBytes = 8;
    static const char* Of(const unsigned char* bytes, std::size_t size);
};
