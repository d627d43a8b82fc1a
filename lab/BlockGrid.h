#pragma once

#include <cstdint>
#include <vector>

#include "core/PixelBuffer.h"

// One value for each 8 x 8 block of a picture, the blocks counted as the codecs count
// them: column j from the left, row i from memory row 0 (the picture's bottom row).
// The blocks of the right and top edges hold only the pixels the picture has.
class BlockGrid {
public:
    static constexpr std::int32_t kBlock = 8;

    BlockGrid() = default;
    BlockGrid(std::int32_t width, std::int32_t height);

    // The mean squared error of each block over its pixels' three channels, pooled as
    // Metrics pools the MSE (so a picture of one block gives Metrics' mse).
    static BlockGrid MeanSquaredError(const PixelBuffer& a, const PixelBuffer& b);

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::int32_t Columns() const { return m_columns; }
    std::int32_t Rows() const { return m_rows; }
    bool Empty() const { return m_values.empty(); }
    double& At(std::int32_t column, std::int32_t row) {
        return m_values[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) + column];
    }
    double At(std::int32_t column, std::int32_t row) const {
        return m_values[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) + column];
    }
    // The value of the block holding pixel (x, memory row y).
    double AtPixel(std::int32_t x, std::int32_t y) const { return At(x / kBlock, y / kBlock); }
    const std::vector<double>& Values() const { return m_values; }

    // Each pixel's block value, row 0 the picture's top row (as HeatMap draws them).
    std::vector<float> PixelValues() const;

private:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    std::vector<double> m_values;
};
