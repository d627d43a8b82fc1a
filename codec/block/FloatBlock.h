#pragma once

// An 8 x 8 matrix of 32-bit floats, row after row: element (r, c) is m_data[8r + c].
// As a coefficient block, the row is the vertical frequency u and the column the
// horizontal frequency v. The elements live inside the block, so an array of blocks
// is one allocation, and all-zero memory is a block of 0.0 elements.
struct FloatBlock {
    static constexpr int m_rows = 8;
    static constexpr int m_cols = 8;
    float m_data[64];
};

static_assert(sizeof(FloatBlock) == 64 * sizeof(float));
