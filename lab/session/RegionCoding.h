#pragma once

#include <cstdint>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/LabStep.h"

// Runs a codec step over part of a picture with the same bytes the whole-picture run
// gives there. The block codec cuts the picture into 8 x 8 blocks counted from column 0
// and memory row 0, and each block is coded on its own; the wavelet codec's four levels
// depend only on aligned 16 x 16 tiles (codec/wavelet/WaveletTiles.h). So a rectangle
// whose left and bottom edges lie on multiples of 16 and whose right and top edges do
// too, or are the picture's own edges, is a small picture of whole units: coding it as
// one gives exactly the pixels the whole picture gets there. One exception of the
// wavelet codec's low-band test depends on the picture's size; Run() allows for it
// (see RegionCoding.cpp).
namespace RegionCoding {

// A rectangle in memory coordinates: columns x..x+w-1, memory rows y..y+h-1 (row 0 is
// the picture's bottom row).
struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    bool operator==(const Rect&) const = default;
};

// Units of 16 serve both codecs (16 is a multiple of the block codec's 8).
constexpr std::int32_t kUnit = 16;

// The smallest aligned rectangle inside the picture that holds `r` (clipped first).
Rect Align(const Rect& r, std::int32_t width, std::int32_t height);

// `outer` minus `inner` as up to four rectangles (below, above, left, right); aligned
// inputs give aligned pieces.
std::vector<Rect> Subtract(const Rect& outer, const Rect& inner);

// A borrowed view of the aligned rectangle `r` of `pixels`.
PixelBuffer View(const PixelBuffer& pixels, const Rect& r);

// Copies rectangle `r` of `from` into the same place of `to` (same size pictures).
void CopyRect(const PixelBuffer& from, const PixelBuffer& to, const Rect& r);

// The step on aligned rectangle `r` of `target`.
// Block codec: `target` holds the picture the step starts from in `r`; coded in place.
// Wavelet codec: `planes` are the wavelet codec's planes the step starts from (picture
// width per row); `r` of `target` is overwritten with the result, the planes are left
// as they were. The block codec does not read `planes` (it may be null).
void Run(const LabStep& step, const PixelBuffer& target, const std::int32_t* const planes[3], const Rect& r,
         int threads);

}  // namespace RegionCoding
