#include "lab/WaveletBands.h"

namespace {

// The deepest level l < levels with n < size >> l, for each n < size; -1 when levels is 0.
std::vector<int> Depths(std::int32_t size, std::int32_t levels) {
    std::vector<int> depth(static_cast<std::size_t>(size), -1);
    for (std::int32_t l = 0; l < levels && l < 31; ++l) {
        const std::int32_t region = size >> l;
        for (std::int32_t n = 0; n < region; ++n) depth[static_cast<std::size_t>(n)] = l;
    }
    return depth;
}

}  // namespace

WaveletBands::WaveletBands(std::int32_t width, std::int32_t height, std::int32_t levels)
    : m_levels(levels), m_rowDepth(Depths(height, levels)), m_colDepth(Depths(width, levels)) {
    for (std::int32_t l = 0; l < levels; ++l) {
        const std::int32_t w = l < 31 ? width >> l : 0;
        const std::int32_t h = l < 31 ? height >> l : 0;
        m_lowCols.push_back((w + 1) / 2);
        m_lowRows.push_back((h + 1) / 2);
    }
}
