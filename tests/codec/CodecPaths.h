#pragma once

// What the codec path suites share: the pictures, the runs of each codec through a
// path or through the steps as written (computed once for all paths), and the list
// of paths.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/CodecExecution.h"
#include "tests/codec/TestPicture.h"
#include "tests/core/SimdPaths.h"

namespace CodecPaths {

using CodecExecution::SimdPath;

inline constexpr int kManyThreads = 5;  // odd, so rows and bands split unevenly

using Paths = SimdPaths::All<kManyThreads>;
using PathNames = SimdPaths::Names;

// Sizes: a single pixel, partial blocks and tiles on either edge, whole blocks and
// tiles, a few hundred pixels wide.
inline constexpr std::pair<int, int> kSizes[] = {{1, 1},   {7, 5},   {8, 8},   {9, 9},    {17, 3},  {3, 17},
                                      {16, 16}, {33, 47}, {64, 32}, {100, 16}, {301, 43}};
inline constexpr int kQualities[] = {1, 50, 99, 100};

// A picture of the given size and kind: 0 the test pattern, 1 noise, 2 flat grey,
// 3 grey with slight noise (plain samples there pass the threshold test too, so only
// the low band keeps them), 4 grey with noise of an amplitude that changes from block
// to block (its sums spread across the edge between 0 and +-1 of every quantisation
// step).
TestPicture MakePicture(int w, int h, int kind);

std::vector<std::uint32_t> CoefficientBits(const CBlockCodec& codec);

// What one block-codec path leaves: coefficients after each Compress and Decompress,
// and the pixel memory (guards and row padding included) after each run. Two runs,
// so that the second starts from a picture with the first's losses.
struct BlockResult {
    std::vector<std::vector<std::uint32_t>> coefficients;
    std::vector<std::vector<std::uint8_t>> pixels;
    bool operator==(const BlockResult&) const = default;
};
// `simd` empty: the loops as written.
BlockResult RunBlock(int w, int h, int kind, int quality, std::optional<SimdPath> simd, int threads);
// The results of the loops as written, single-threaded, computed once for all paths.
const BlockResult& AsWrittenBlock(int w, int h, int kind, int quality);

// What one wavelet path leaves (its loading included): the planes after each Compress
// and the pixel memory after each WriteBack, over three runs (a lower quality, then the
// same again, which changes nothing, then one with the planes pushed far beyond
// 0..255). Before the later runs the pixels are overwritten, as a block-codec step in
// between would: every run must write all of them. A path under test loads its planes
// in its first, fused, pass; the second run compresses and writes back as two passes,
// the third as one.
struct WaveletResult {
    std::vector<std::vector<std::int32_t>> planes;
    std::vector<std::vector<std::uint8_t>> pixels;
    bool operator==(const WaveletResult&) const = default;
};
std::vector<std::int32_t> Planes(const CWaveletCodec& codec);
// `simd` empty: the steps as written.
WaveletResult RunWavelet(int w, int h, int kind, int quality, int levels, std::optional<SimdPath> simd, int threads);
const WaveletResult& AsWrittenWavelet(int w, int h, int kind, int quality, int levels);

// The suites' fixture: a path the processor lacks is skipped.
template <class T>
class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CodecExecution::Supported(T::kSimd)) {
            GTEST_SKIP() << CodecExecution::Name(T::kSimd) << " is not available on this processor";
        }
    }
};

}  // namespace CodecPaths
