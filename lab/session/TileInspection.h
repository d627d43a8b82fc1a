#pragma once

#include <cstdint>

#include "codec/wavelet/WaveletTiles.h"
#include "core/PixelBuffer.h"

// One 16 x 16 tile of the wavelet codec, as its next step at a given quality codes it:
// the planes' samples, each position's band, the results of the decomposition, the
// positions the threshold resets and why, and the planes and pixels the step gives
// back. The arithmetic is the codec's own (WaveletTiles::Inspect): tiles are coded
// independently, so the tile alone gives what a step over the whole picture gives it.
//
// Every array is a tile of rows x columns values at row stride 16, row 0 the tile's
// lowest memory row; planes are 0 blue, 1 green, 2 red.
struct TileInspection {
    static constexpr int kSide = 16;
    static constexpr int kSamples = WaveletTiles::kTileSamples;

    std::int32_t column = 0;  // the tile's grid position, row counted from memory row 0
    std::int32_t row = 0;
    std::int32_t x = 0;  // its first column and memory row
    std::int32_t y = 0;
    float threshold = 0.0f;  // the step's (100 - quality) * 0.2
    // The planes the step starts from: the picture as loaded, or what the earlier
    // wavelet steps left (values may lie beyond 0..255).
    std::int32_t samples[3][kSamples] = {};
    WaveletTiles::TileWorkings workings{};
    // Where each position's result belongs: a detail band's level 0..3 and
    // orientation; the low band the reset never takes (InLowBand); or Unpaired, the
    // last sample of an odd-sized region at its level (the level it stopped at), which
    // no split made a detail but which lies outside that low band, so the reset may
    // take it.
    enum class Orientation { Low, HL, LH, HH, Unpaired };
    Orientation orientation[kSamples] = {};
    int level[kSamples] = {};
    // The summed offset from 128 of the three planes' results, the value the threshold
    // is held against, and whether the position is in the low band (never reset).
    std::int64_t offset[kSamples] = {};
    bool lowBand[kSamples] = {};
    // The step's pixels (the reconstructed planes clamped to 0..255) and their
    // difference from the samples, per plane.
    std::uint8_t pixels[kSamples][3] = {};
    std::int32_t error[3][kSamples] = {};

    int Rows() const { return workings.rows; }
    int Columns() const { return workings.columns; }
    // Positions the reset changed (a value not 128 before), and those it took.
    int Flattened() const;
    int Reset() const;

    // The tile holding pixel (x, memory row y) for a step at `quality` that starts from
    // `planes` (a wavelet codec's, Width() * Height() each), or from the picture as
    // loaded, `loaded`, when `planes` is null.
    static TileInspection Inspect(const PixelBuffer& loaded, const std::int32_t* const* planes, std::int32_t x,
                                  std::int32_t y, std::int32_t quality);
};
