/*
 * Reduces two pictures to one mean squared error per block and spreads block values back over
 * pixels for drawing. MeanSquaredError takes its extents from picture a alone, so b must cover the
 * same area. PixelValues reverses the vertical order, because blocks count from the bottom row and
 * maps from the top.
 */
#include "lab/BlockGrid.h"

#include <algorithm>

// Rounds up so that a partial block gets its own column or row: width 17 gives (17 + 7) / 8 = 3.
BlockGrid::BlockGrid(std::int32_t width, std::int32_t height)
    : m_width(width),
      m_height(height),
      m_columns((width + kBlock - 1) / kBlock),
      m_rows((height + kBlock - 1) / kBlock),
      m_values(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows), 0.0) {}

BlockGrid BlockGrid::MeanSquaredError(const PixelBuffer& a, const PixelBuffer& b) {
    BlockGrid grid(a.width, a.height);
    for (std::int32_t i = 0; i < grid.m_rows; ++i)
        for (std::int32_t j = 0; j < grid.m_columns; ++j) {
            const std::int32_t x0 = j * kBlock;
            const std::int32_t y0 = i * kBlock;
            const std::int32_t x1 = std::min(a.width, x0 + kBlock);
            const std::int32_t y1 = std::min(a.height, y0 + kBlock);
            // The squared errors are whole numbers, summed exactly; one division.
            std::uint64_t sse = 0;
            for (std::int32_t y = y0; y < y1; ++y) {
                const std::uint8_t* pa = a.Pixel(x0, y);
                const std::uint8_t* pb = b.Pixel(x0, y);
                for (std::int32_t k = 0; k < 3 * (x1 - x0); ++k) {
                    const int d = pa[k] - pb[k];
                    sse += static_cast<std::uint64_t>(d * d);
                }
            }
            // Divides by the pixels present: the last block of a 17-pixel width has 3 x 1 x 8 = 24
            // samples, not 192.
            const double samples = 3.0 * (x1 - x0) * (y1 - y0);
            grid.At(j, i) = static_cast<double>(sse) / samples;
        }
    return grid;
}

std::vector<float> BlockGrid::PixelValues() const {
    std::vector<float> values(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    for (std::int32_t row = 0; row < m_height; ++row) {
        // With height 10, map row 0 is memory row 9, in block row 1, and map row 2 is memory row
        // 7, in block row 0.
        const std::int32_t i = (m_height - 1 - row) / kBlock;
        float* v = values.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width);
        for (std::int32_t x = 0; x < m_width; ++x) v[x] = static_cast<float>(At(x / kBlock, i));
    }
    return values;
}
