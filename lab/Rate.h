#pragma once

// A rate estimate: the zeroth-order entropy of what a codec step produced.
struct Rate {
    bool available = false;  // false where the step keeps no integer coefficients
    double bits = 0.0;
    double bpp = 0.0;           // bits per pixel of the picture
    double zeroFraction = 0.0;  // share of the coefficients (details) that are zero

    // 24 / bpp: how many times smaller than the 24-bit picture.
    double CompressionRatio() const { return 24.0 / bpp; }
};
