#pragma once

#include <cstddef>
#include <cstdint>

#include "core/CodecExecution.h"
#include "core/PixelBuffer.h"
#include "core/RowSink.h"
#include "core/RowSource.h"

// The wavelet codec's Compress done tile by tile, without any whole-region temporary.
//
// Why tiles give the same result. The lifting scheme has no update step, so after the
// splits of level l the low part of a region is a plain subsampling: the region of
// level l holds the samples x(2^l i, 2^l j) of the planes as loaded into Compress. Each
// detail sample of level l is a difference of the samples at (2^l(2i + a), 2^l(2j + b)),
// a, b in {0, 1}, plus 128: all inside the aligned square of side 2^(l+1) at
// (2^(l+1) i, 2^(l+1) j). With L levels every result of the decomposition therefore
// depends only on the samples of one aligned tile of side T = 2^L, and the map from a
// tile's samples to its results is the codec's own L-level decomposition of that tile
// taken as a small picture: the level regions W >> l of the picture cut a partial tile
// of width R at R >> l columns, the same rule. The threshold reads the three planes at
// one position and its place in the layout, nothing else; the reconstruction is the
// exact inverse of the decomposition, tile by tile as well. So decomposing, thresholding
// and reconstructing each tile on its own, in place, gives the planes the whole-plane
// steps give, and no tile reads or writes another's samples, so tiles may run on any
// thread in any order.
//
// Inside a tile the results are kept at the positions of their samples (the detail of
// a pair in the place of its odd member) rather than in the codec's layout of low and
// high parts; only the low-band test needs the layout position, which InLowBand()
// derives from the picture size.
namespace WaveletTiles {

// The level count done in tiles (tiles of 16 x 16), the one the program uses.
constexpr std::int32_t kLevels = 4;

// Compress(kLevels) of the codec on its three planes, spread over `threads` threads by
// bands of tiles; whole tiles go through the kernels of `path` (the scalar ones where
// the processor lacks it). With `pixels` the same pass also writes the results into
// them, clamped, as WriteBack does, each tile while its results are still in cache,
// and tells `rows` of each band of rows written. With `load` the pass first fills
// the planes from those pixels, tile by tile as it reads them (the codec's loading,
// fused in). Allocates nothing.
void Compress(std::int32_t* const planes[3], std::int32_t width, std::int32_t height, float threshold, int threads,
              CodecExecution::SimdPath path, const PixelBuffer* pixels, RowSink rows = {}, bool load = false);

// The pixels that filling planes from `source`, Compress(kLevels) and WriteBack into
// `pixels` give, for a caller that keeps no planes: the samples come from the source's
// bytes tile by tile, and the results go to `pixels` alone. `pixels` may be `source`
// itself (each part of the picture is read before it is written, and no tile reads
// another's pixels); otherwise both are the same size. `need` is told of each band's
// rows of the source before they are read.
void RoundTrip(const PixelBuffer& source, const PixelBuffer& pixels, float threshold, int threads,
               CodecExecution::SimdPath path, RowSink rows = {}, RowSource need = {});

// Whether the result kept at sample position (y, x) of a picture of the given size
// lands in the low band after `levels` levels (1..30): the rows i and columns j of
// the codec's layout with i * 2^levels < height and j * 2^levels < width.
bool InLowBand(std::int32_t y, std::int32_t x, std::int32_t width, std::int32_t height, std::int32_t levels);

// Along one axis of n samples: the deepest level (0..levels - 1) whose region still
// holds coordinate c, and where the result at c stands in the codec's layout after the
// splits of level f (the last level that moved it, the smaller of the two axes'
// levels). Result (y, x) of the tiles is the codec's (LayoutIndex(y, h, f),
// LayoutIndex(x, w, f)) with f = min(AxisLevel(y, h), AxisLevel(x, w)).
int AxisLevel(std::int32_t c, std::int32_t n, std::int32_t levels);
std::int32_t LayoutIndex(std::int32_t c, std::int32_t n, int f);

// The thresholded kLevels-level decomposition of the picture as loaded (the codec's
// planes after Decompose and Threshold, before Reconstruct), in the tiles' layout, for
// picture rows [rowBegin, rowEnd): rowBegin a multiple of 16, rowEnd a multiple of 16
// or the height. Row y of plane k (0 blue, 1 green, 2 red) goes to
// planes[k] + (y - rowBegin) * stride. Single-threaded; allocates nothing.
void Coefficients(const PixelBuffer& loaded, float threshold, std::int32_t rowBegin, std::int32_t rowEnd,
                  std::int16_t* const planes[3], std::ptrdiff_t stride);

// The inverse: rows [rowBegin, rowEnd) of `pixels` (the picture's size) reconstructed
// from such values and written, clamped to 0..255. Any values are safe.
void FromCoefficients(const std::int16_t* const planes[3], std::ptrdiff_t stride, std::int32_t rowBegin,
                      std::int32_t rowEnd, const PixelBuffer& pixels);

// One tile of Compress(kLevels) step by step, for tools that show how the pass codes
// it: the same splits, reset and merges as the pass, on a copy. Each array holds the
// tile's rows x columns samples at row stride 16 (row 0 the tile's lowest memory row);
// the positions past a partial tile's edge are left as they are.
constexpr int kTileSamples = 16 * 16;
struct TileWorkings {
    int rows = 0;
    int columns = 0;
    // Per plane (0 blue, 1 green, 2 red): the results before the reset, at their
    // samples' positions; after it; and the planes the merges give back (unclamped).
    std::int32_t decomposed[3][kTileSamples];
    std::int32_t thresholded[3][kTileSamples];
    std::int32_t reconstructed[3][kTileSamples];
    // The positions the reset took (set to 128 in every plane, whether or not they
    // were 128 already).
    bool reset[kTileSamples];
};
// The tile at (y0, x0) (multiples of 16 inside the picture) of planes of a width x
// height picture whose samples, at row stride 16, are `samples`, coded at `threshold`.
void Inspect(const std::int32_t* const samples[3], std::int32_t width, std::int32_t height, std::int32_t y0,
             std::int32_t x0, float threshold, TileWorkings* out);

// The values a decomposition of a picture as loaded can hold: samples 0..255 give
// details of one level of rows in [-127, 383], and the columns' details of those in
// [-127 - 383 + 128, 383 + 127 + 128].
constexpr std::int32_t kSmallestCoefficient = -382;
constexpr std::int32_t kLargestCoefficient = 638;

// Rows [rowBegin, rowEnd) of a decomposition held in the codec's layout of low and
// high parts (the planes of CWaveletCodec after Decompose(kLevels), width x height
// each) rearranged with every result at its sample's position, as the tiles keep
// them. False when some value lies outside kSmallestCoefficient..kLargestCoefficient
// (planes that earlier steps left beyond 0..255): those are stored cut to 16 bits.
bool FromLayout(const std::int32_t* const layout[3], std::int32_t width, std::int32_t height, std::int32_t rowBegin,
                std::int32_t rowEnd, std::int16_t* const planes[3], std::ptrdiff_t stride);

}  // namespace WaveletTiles
