#pragma once

#include <cstdint>

// The size of a step's coded file (lab/coding/CodedFile): the bytes --encode writes.
struct CodedSize {
    bool available = false;
    std::uint64_t bytes = 0;
    double bpp = 0.0;  // 8 x bytes / pixels of the picture
};

// What a codec step costs: the zeroth-order entropy of what it produced (the
// estimate), and the size of its coded file.
struct Rate {
    bool available = false;  // false where the step keeps no integer coefficients
    double bits = 0.0;
    double bpp = 0.0;           // bits per pixel of the picture
    double zeroFraction = 0.0;  // share of the coefficients (details) that are zero

    // The coded file with the codec's default coder ("huffman" for the block codec,
    // "context" for the wavelet codec, "library" for a reference codec's own file), and
    // where asked the block codec's arithmetic coder's.
    CodedSize coded;
    const char* coder = "";
    CodedSize arith;

    // 24 / bpp: how many times smaller than the 24-bit picture.
    double CompressionRatio() const { return 24.0 / bpp; }
};
