#pragma once

#include <cstdint>
#include <vector>

// Which band each position of the wavelet codec's decomposed planes belongs to. A
// position belongs to the last split that moved it into a high half: level l's region
// is (W >> l) x (H >> l), its low half the first (size + 1) / 2 columns and rows, and a
// position of that region outside the low half is in band HL (right half only), LH
// (bottom half only) or HH (both) of level l. Positions that no split moved there
// form the low band, the unpaired last column or row of an odd region included.
class WaveletBands {
public:
    enum Kind { HL = 0, LH = 1, HH = 2 };
    static constexpr int kLow = 0;
    // Band number of level l's band of kind k.
    static constexpr int Detail(int level, Kind kind) { return 1 + 3 * level + kind; }
    static constexpr int Count(int levels) { return 1 + 3 * levels; }

    WaveletBands(std::int32_t width, std::int32_t height, std::int32_t levels);

    int Levels() const { return m_levels; }
    // The band of row i, column j of a plane.
    int Band(std::int32_t i, std::int32_t j) const {
        const int l = m_rowDepth[i] < m_colDepth[j] ? m_rowDepth[i] : m_colDepth[j];
        if (l < 0) return kLow;
        const bool right = j >= m_lowCols[l];
        const bool bottom = i >= m_lowRows[l];
        if (!right && !bottom) return kLow;
        return Detail(l, right ? (bottom ? HH : HL) : LH);
    }

private:
    int m_levels;
    // The deepest level whose region holds the row / column (-1: none, no levels).
    std::vector<int> m_rowDepth;
    std::vector<int> m_colDepth;
    // Each level's low half: (size + 1) / 2 rows and columns.
    std::vector<std::int32_t> m_lowRows;
    std::vector<std::int32_t> m_lowCols;
};
