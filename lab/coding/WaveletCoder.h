#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Status.h"

// The lossless coder of one band of the wavelet codec's thresholded decomposition in
// the tiles' in-place layout (WaveletTiles::Coefficients): whole 16-row tile rows of
// a picture, coded with the shared arithmetic coder into one segment that decodes on
// its own. Each position's class (low band, the detail of a level and kind, or a low
// sample an odd region size left unpaired) follows from the picture size; the low band
// is predicted from its coded neighbours, the details are coded level by level, coarse
// to fine, within each tile row, as one significance decision for the three planes
// (the codec keeps or resets a position whole) and then green, blue - green and
// red - green, with contexts from the neighbours and the parent already coded.
class WaveletCoder {
public:
    // Rows [rowBegin, rowEnd) of a width x height picture: rowBegin a multiple of 16,
    // rowEnd a multiple of 16 or the height. Band row r (picture row rowBegin + r) of
    // plane k (0 blue, 1 green, 2 red) is planes[k] + r * stride, `width` values.
    struct Band {
        std::int32_t width, height;
        std::int32_t rowBegin, rowEnd;
        std::int16_t* planes[3];
        std::ptrdiff_t stride;
    };

    // Every value the decomposition of pixels can hold: [-382, 638] (see
    // WaveletTiles::Coefficients).
    static constexpr std::int32_t kMinValue = -382;
    static constexpr std::int32_t kMaxValue = 638;

    // Appends the band's segment to `out`. The values must lie in [kMinValue, kMaxValue].
    static void Encode(const Band& band, std::vector<std::uint8_t>& out);
    // Fills the band's values from a segment of `size` bytes. A damaged or short segment
    // gives an error ("segment ends early", "value out of range") and leaves the band's
    // values unspecified; nothing outside the band is written.
    static Status Decode(const std::uint8_t* data, std::size_t size, const Band& band);
};
