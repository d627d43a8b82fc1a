#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Status.h"

// The block codec's quantised coefficients of one band (whole block rows) coded with
// the context-adaptive binary arithmetic coder, as one segment that decodes on its own.
//
// A band is `blocks` blocks in grid order, rows of `blocksPerRow` blocks (the last row
// may be shorter); each block is 192 values: Y, Cr and Cb, each plane's 64 in natural
// order (index 8u + v, u the vertical frequency). Every value lies in [-32767, 32767].
// Each plane of a block codes the number of its nonzero AC values, then those values
// in zigzag order, then its DC as the difference from the previous block's DC of the
// same plane. The contexts see the blocks above and to the left, within the band;
// the DC prediction and every context start afresh with each segment.
class BlockArithmeticCoder {
public:
    static constexpr std::size_t kBlockValues = 192;

    // Appends the segment for the band to `out`.
    static void Encode(const std::int16_t* coefficients, std::size_t blocks, std::int32_t blocksPerRow,
                       std::vector<std::uint8_t>& out);
    // Decodes a segment of `size` bytes into `blocks` * 192 values at `out`. Any bytes
    // at all are safe: nothing is written past the band and the work is bounded by its
    // size; a segment that ends early or decodes to a DC outside the range fails.
    static Status Decode(const std::uint8_t* data, std::size_t size, std::int16_t* out, std::size_t blocks,
                         std::int32_t blocksPerRow);
};
