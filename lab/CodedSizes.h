#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lab/Rate.h"

class CBlockCodec;
class CWaveletCodec;

// The coded-file sizes the lab shows beside its estimates: each is the size of the
// file CodedFile writes for the same coefficients, coded for real.
class CodedSizes {
public:
    // A file's size as a CodedSize over a width x height picture.
    static CodedSize Of(std::size_t bytes, std::int32_t width, std::int32_t height);

    // The block codec after Compress at `quality` (1..99), before Decompress: its
    // quantised coefficients coded with Huffman codes, and with `arith` with the
    // arithmetic coder as well.
    static void Block(const CBlockCodec& codec, std::int32_t quality, bool arith, int threads, Rate* rate);

    // The wavelet codec's planes after Decompose(4) and Threshold (the codec's
    // layout), as the step at `quality` leaves them. Not available when earlier steps
    // left values the coded file cannot hold.
    static CodedSize Wavelet(const std::int32_t* const planes[3], std::int32_t width, std::int32_t height,
                             std::int32_t quality, int threads);
};
