#include "codec/wavelet/WaveletTiles.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "codec/wavelet/WaveletKernels.h"
#include "codec/wavelet/WaveletRows.h"
#include "core/CWorkerPool.h"

namespace WaveletTiles {

namespace {

constexpr int kSide = 1 << kLevels;

// For whole s >= 0 and real t > 0, s < t holds exactly when s < ceil(t): s < t <= ceil(t)
// one way, s <= ceil(t) - 1 < t the other. The codec compares |s| (below 2^34, exact as
// a double) with the float threshold; t <= 0 or not a number never lets it hold.
std::int64_t ResetLimit(float threshold) {
    const double t = threshold;
    if (!(t > 0.0)) return 0;
    if (t > 1e15) return std::int64_t{1} << 50;  // above every |s|
    return static_cast<std::int64_t>(std::ceil(t));
}

struct Job {
    std::int32_t* const* planes;  // or nullptr: the pass keeps no planes (RoundTrip)
    std::int32_t width;
    std::int32_t height;
    std::int64_t limit;
    const WaveletKernels* kernels;  // for whole tiles
    const PixelBuffer* pixels;      // written from the results, or nullptr
    RowSink rows;                   // told of each band once its pixels are written
    bool load;                      // the samples are first read from `source` (always without planes)
    const PixelBuffer* source;      // the pixels as loaded: `pixels` itself, or a copy
    RowSource need;                 // told of each band's rows of the source before they are read
};

// ---- Any part of a tile, with 64-bit sums: the edges, and tiles whose results are
// too large for the kernels' 32-bit sums. ----

// The codec's splits of `levels` levels on a tile of rw x rh samples (row stride
// `side`), each result kept at its sample's position: at level l the region is every
// 2^l-th row and column, rw >> l columns by rh >> l rows, and as in the codec the rows
// are split first, then the columns.
void ForwardGeneral(std::int32_t* t, int side, int rw, int rh, int levels) {
    for (int l = 0; l < levels; ++l) {
        const int s = 1 << l;
        const int w = rw >> l;
        const int h = rh >> l;
        for (int n = 0; n < h; ++n) {
            std::int32_t* row = t + n * s * side;
            for (int j = 0; 2 * j + 1 < w; ++j) row[(2 * j + 1) * s] = row[(2 * j + 1) * s] + 128 - row[2 * j * s];
        }
        for (int i = 0; 2 * i + 1 < h; ++i) {
            const std::int32_t* even = t + 2 * i * s * side;
            std::int32_t* odd = t + (2 * i + 1) * s * side;
            for (int m = 0; m < w; ++m) odd[m * s] = odd[m * s] + 128 - even[m * s];
        }
    }
}

// The codec's merges, deepest level first, columns before rows.
void InverseGeneral(std::int32_t* t, int side, int rw, int rh, int levels) {
    for (int l = levels - 1; l >= 0; --l) {
        const int s = 1 << l;
        const int w = rw >> l;
        const int h = rh >> l;
        for (int i = 0; 2 * i + 1 < h; ++i) {
            const std::int32_t* even = t + 2 * i * s * side;
            std::int32_t* odd = t + (2 * i + 1) * s * side;
            for (int m = 0; m < w; ++m) odd[m * s] = even[m * s] + odd[m * s] - 128;
        }
        for (int n = 0; n < h; ++n) {
            std::int32_t* row = t + n * s * side;
            for (int j = 0; 2 * j + 1 < w; ++j) row[(2 * j + 1) * s] = row[2 * j * s] + row[(2 * j + 1) * s] - 128;
        }
    }
}

// The reset on a decomposed tile at (y0, x0) of a width x height picture: every
// position outside the low band whose three results' summed offset from 128 is below
// `limit` becomes 128 in all planes, and is marked in `reset` when given (row stride
// `side`). Returns whether a sample changed.
bool ResetTile(std::int32_t* const tile[3], int side, int rw, int rh, std::int32_t y0, std::int32_t x0,
               std::int32_t width, std::int32_t height, std::int64_t limit, bool* reset) {
    bool changed = false;
    for (int y = 0; y < rh; ++y) {
        for (int x = 0; x < rw; ++x) {
            const int at = y * side + x;
            if (reset != nullptr) reset[at] = false;
            const std::int64_t s = std::int64_t{tile[0][at]} + tile[1][at] + tile[2][at] - 384;
            if ((s < 0 ? -s : s) >= limit) continue;
            if (InLowBand(y0 + y, x0 + x, width, height, kLevels)) continue;
            if (reset != nullptr) reset[at] = true;
            changed = changed || tile[0][at] != 128 || tile[1][at] != 128 || tile[2][at] != 128;
            tile[0][at] = 128;
            tile[1][at] = 128;
            tile[2][at] = 128;
        }
    }
    return changed;
}

// One tile through the general code; returns whether a sample changed.
bool TileGeneral(std::int32_t* const tile[3], int side, int rw, int rh, std::int32_t y0, std::int32_t x0,
                 const Job& job) {
    for (int k = 0; k < 3; ++k) ForwardGeneral(tile[k], side, rw, rh, kLevels);
    if (!ResetTile(tile, side, rw, rh, y0, x0, job.width, job.height, job.limit, nullptr)) return false;
    for (int k = 0; k < 3; ++k) InverseGeneral(tile[k], side, rw, rh, kLevels);
    return true;
}

// The results of rows [y0, y0 + rh), columns [x0, x0 + w) into the pixels when the
// pass writes them, from rows of the three planes at `rows[k] + y * stride`.
void WritePixels(const Job& job, std::int32_t y0, std::int32_t x0, int w, int rh, std::int32_t* const rows[3],
                 std::size_t stride) {
    if (job.pixels == nullptr) return;
    for (int y = 0; y < rh; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * stride;
        std::uint8_t* pixel = job.pixels->Pixel(x0, y0 + y);
        std::int32_t done = 0;
        if (job.kernels->writeRow != nullptr) {
            job.kernels->writeRow(rows[0] + at, rows[1] + at, rows[2] + at, pixel, w);
            done = w - w % 16;
        }
        WaveletRows::Write(rows[0] + at, rows[1] + at, rows[2] + at, pixel, done, w);
    }
}

// The planes' own rows from (y0, x0) on, as WritePixels takes them.
void WritePixelsFromPlanes(const Job& job, std::int32_t y0, std::int32_t x0, int w, int rh) {
    const std::size_t at = static_cast<std::size_t>(y0) * job.width + x0;
    std::int32_t* const rows[3] = {job.planes[0] + at, job.planes[1] + at, job.planes[2] + at};
    WritePixels(job, y0, x0, w, rh, rows, static_cast<std::size_t>(job.width));
}

// Pixels of rows [y0, y0 + rh), columns [x0, x0 + w) into rows of three planes at
// `rows[k] + y * stride`, each byte as an integer (the codec's loading).
void LoadPixels(const Job& job, std::int32_t y0, std::int32_t x0, int w, int rh, std::int32_t* const rows[3],
                std::size_t stride) {
    for (int y = 0; y < rh; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * stride;
        const std::uint8_t* pixel = job.source->Pixel(x0, y0 + y);
        std::int32_t done = 0;
        if (job.kernels->loadRow != nullptr) {
            job.kernels->loadRow(pixel, rows[0] + at, rows[1] + at, rows[2] + at, w);
            done = w - w % 16;
        }
        WaveletRows::Load(pixel, rows[0] + at, rows[1] + at, rows[2] + at, done, w);
    }
}

// The same into the planes themselves.
void LoadPlanesFromPixels(const Job& job, std::int32_t y0, std::int32_t x0, int w, int rh) {
    const std::size_t at = static_cast<std::size_t>(y0) * job.width + x0;
    std::int32_t* const rows[3] = {job.planes[0] + at, job.planes[1] + at, job.planes[2] + at};
    LoadPixels(job, y0, x0, w, rh, rows, static_cast<std::size_t>(job.width));
}

// An unchanged part of the picture without planes: its results are the samples as
// loaded, the bytes of the source, which it writes back as themselves.
void CopySource(const Job& job, std::int32_t y0, std::int32_t x0, int w, int rh) {
    if (job.source == job.pixels) return;
    for (int y = 0; y < rh; ++y)
        std::memcpy(job.pixels->Pixel(x0, y0 + y), job.source->Pixel(x0, y0 + y), static_cast<std::size_t>(w) * 3);
}

// One tile at (y0, x0), rw x rh samples, through a local copy written back only if
// a sample changed.
void OneTile(const Job& job, std::int32_t y0, std::int32_t x0, int rw, int rh) {
    alignas(64) std::int32_t memory[3][kSide * kSide];
    std::int32_t* const tile[3] = {memory[0], memory[1], memory[2]};
    if (job.planes == nullptr) {
        LoadPixels(job, y0, x0, rw, rh, tile, kSide);
        if (TileGeneral(tile, kSide, rw, rh, y0, x0, job)) {
            WritePixels(job, y0, x0, rw, rh, tile, kSide);
        } else {
            CopySource(job, y0, x0, rw, rh);
        }
        return;
    }
    for (int k = 0; k < 3; ++k) {
        for (int y = 0; y < rh; ++y) {
            const std::int32_t* src = job.planes[k] + static_cast<std::size_t>(y0 + y) * job.width + x0;
            std::memcpy(tile[k] + y * kSide, src, static_cast<std::size_t>(rw) * sizeof(std::int32_t));
        }
    }
    if (!TileGeneral(tile, kSide, rw, rh, y0, x0, job)) {
        WritePixelsFromPlanes(job, y0, x0, rw, rh);  // unchanged: the planes hold the results
        return;
    }
    for (int k = 0; k < 3; ++k) {
        for (int y = 0; y < rh; ++y) {
            std::int32_t* dst = job.planes[k] + static_cast<std::size_t>(y0 + y) * job.width + x0;
            std::memcpy(dst, tile[k] + y * kSide, static_cast<std::size_t>(rw) * sizeof(std::int32_t));
        }
    }
    WritePixels(job, y0, x0, rw, rh, tile, kSide);
}

// One row of `tiles` whole tiles, 16 samples each: fixed-size copies the compiler
// turns into a few vector moves.
void CopyTileRows(std::int32_t* dst, const std::int32_t* src, int tiles) {
    for (int t = 0; t < tiles; ++t) std::memcpy(dst + 16 * t, src + 16 * t, 16 * sizeof(std::int32_t));
}

// `tiles` whole 16 x 16 tiles side by side at (y0, x0), through the kernels. The
// chunk's samples are read from the planes once; the results go from the local copy
// to the planes and, in the fused pass, to the pixels, while they are still in cache.
//
// Low band. In a whole tile only the four results at local positions whose row and
// column are each 0 or 8 can lie in the low band. Any other position has a local
// coordinate with at most 2 trailing zero bits, so its result was last moved by a
// level f <= 2, as the detail of an odd member along that axis (in a whole tile no
// region bound stops a coordinate early). Its layout index along that axis is then at
// least ceil((N >> f) / 2) >= ceil((N >> 2) / 2) >= 2q for N = 16q + r, q >= 1 (there
// is a whole tile), while the low band ends at ceil(N / 16) <= q + 1 <= 2q.
void Chunk(const Job& job, std::int32_t y0, std::int32_t x0, int tiles) {
    constexpr int kStride = WaveletChunk::kMaxWidth;
    alignas(64) std::int32_t memory[3][WaveletChunk::kRows * kStride];
    alignas(64) std::int32_t protect[2][WaveletChunk::kMaxWidth];
    const int width = tiles * 16;
    WaveletChunk chunk{};
    chunk.stride = kStride;
    chunk.width = width;
    for (int k = 0; k < 3; ++k) chunk.rows[k] = memory[k];
    if (job.load) {  // (as a pass without planes always does)
        LoadPixels(job, y0, x0, width, WaveletChunk::kRows, chunk.rows, kStride);
    } else {
        for (int k = 0; k < 3; ++k) {
            for (int y = 0; y < WaveletChunk::kRows; ++y) {
                const std::int32_t* src = job.planes[k] + static_cast<std::size_t>(y0 + y) * job.width + x0;
                CopyTileRows(chunk.rows[k] + y * kStride, src, tiles);
            }
        }
    }
    for (int r = 0; r < 2; ++r) {
        for (int x = 0; x < width; ++x) {
            const bool candidate = x % 8 == 0;
            protect[r][x] = candidate && InLowBand(y0 + 8 * r, x0 + x, job.width, job.height, kLevels) ? -1 : 0;
        }
        chunk.protect[r] = protect[r];
    }
    chunk.limit = job.limit > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(job.limit);
    const int result = job.kernels->compressChunk(chunk);
    if (result == 0) {
        // Unchanged (the local copy is left decomposed): the planes hold the results,
        // or, when loading, the pixels do (as bytes they write back as themselves) and
        // the planes get them.
        if (job.planes == nullptr) {
            CopySource(job, y0, x0, width, WaveletChunk::kRows);
        } else if (job.load) {
            LoadPlanesFromPixels(job, y0, x0, width, WaveletChunk::kRows);
        } else {
            WritePixelsFromPlanes(job, y0, x0, width, WaveletChunk::kRows);
        }
        return;
    }
    if (result < 0) {
        // A result too large for the 32-bit sum: these tiles take the 64-bit way.
        if (job.load && job.planes != nullptr) LoadPlanesFromPixels(job, y0, x0, width, WaveletChunk::kRows);
        for (int t = 0; t < tiles; ++t) OneTile(job, y0, x0 + 16 * t, 16, 16);
        return;
    }
    for (int k = 0; k < 3 && job.planes != nullptr; ++k) {
        for (int y = 0; y < WaveletChunk::kRows; ++y) {
            std::int32_t* dst = job.planes[k] + static_cast<std::size_t>(y0 + y) * job.width + x0;
            CopyTileRows(dst, chunk.rows[k] + y * kStride, tiles);
        }
    }
    WritePixels(job, y0, x0, width, WaveletChunk::kRows, chunk.rows, kStride);
}

// One band of tiles: rows [band * 16, band * 16 + 16) of the three planes.
void Band(const Job& job, std::int64_t band) {
    const auto y0 = static_cast<std::int32_t>(band * kSide);
    const int rh = job.height - y0 < kSide ? job.height - y0 : kSide;
    if (job.load) job.need(y0, rh);
    std::int32_t x0 = 0;
    if (rh == kSide) {
        constexpr int kChunkTiles = WaveletChunk::kMaxWidth / 16;
        const std::int32_t whole = job.width / 16;
        for (std::int32_t t = 0; t < whole; t += kChunkTiles) {
            const int tiles = whole - t < kChunkTiles ? static_cast<int>(whole - t) : kChunkTiles;
            // A band reads 48 rows side by side, more streams than the processor
            // follows on its own: ask for the next chunk's lines while this one works.
            if (t + kChunkTiles < whole && job.planes != nullptr) {
                for (int k = 0; k < 3; ++k) {
                    for (int y = 0; y < 16; ++y) {
                        const std::int32_t* next =
                            job.planes[k] + static_cast<std::size_t>(y0 + y) * job.width + 16 * (t + kChunkTiles);
                        for (int line = 0; line < WaveletChunk::kMaxWidth; line += 16) __builtin_prefetch(next + line);
                    }
                }
            }
            Chunk(job, y0, 16 * t, tiles);
        }
        x0 = 16 * whole;
    }
    for (; x0 < job.width; x0 += kSide) {
        const int rw = job.width - x0 < kSide ? job.width - x0 : kSide;
        if (job.load && job.planes != nullptr) LoadPlanesFromPixels(job, y0, x0, rw, rh);
        OneTile(job, y0, x0, rw, rh);
    }
    if (job.pixels != nullptr) job.rows(y0, rh);
}

// The kernels of a path; the scalar ones where the processor or the build lacks it.
const WaveletKernels* KernelsOf(CodecExecution::SimdPath path) {
    const WaveletKernels* kernels = CodecExecution::Supported(path) ? WaveletKernelsFor(path) : nullptr;
    return kernels != nullptr ? kernels : &kWaveletKernelsScalar;
}

// Every band of tiles, shared among the threads.
void RunBands(int threads, const Job& job) {
    if (job.width <= 0 || job.height <= 0) return;
    const std::int64_t bands = (job.height + kSide - 1) / kSide;
    CWorkerPool::For(threads, bands, [&job](std::int64_t band) { Band(job, band); });
}

}  // namespace

// The deepest level, at most levels - 1, whose region still holds coordinate c of an
// axis of n samples: level l + 1 takes the even members c of level l (c a multiple of
// 2^(l+1)) that lie inside its region, c / 2^(l+1) < n >> (l+1).
int AxisLevel(std::int32_t c, std::int32_t n, std::int32_t levels) {
    int l = 0;
    while (l + 1 < levels) {
        const int next = l + 1;
        if ((c & ((std::int32_t{1} << next) - 1)) != 0 || (c >> next) >= (n >> next)) break;
        l = next;
    }
    return l;
}

// Where the result at coordinate c stands along one axis after the splits of level f
// (the last level that moved it): the low part holds the even members of the level's
// region in order, ceil(n_f / 2) of them, then come the details of the pairs.
std::int32_t LayoutIndex(std::int32_t c, std::int32_t n, int f) {
    const std::int32_t b = c >> f;
    const std::int32_t nf = n >> f;
    return (b & 1) != 0 ? nf / 2 + nf % 2 + (b >> 1) : b >> 1;
}

bool InLowBand(std::int32_t y, std::int32_t x, std::int32_t width, std::int32_t height, std::int32_t levels) {
    const int ly = AxisLevel(y, height, levels);
    const int lx = AxisLevel(x, width, levels);
    const int f = ly < lx ? ly : lx;
    const std::int64_t i = LayoutIndex(y, height, f);
    const std::int64_t j = LayoutIndex(x, width, f);
    return (i << levels) < height && (j << levels) < width;
}

void Compress(std::int32_t* const planes[3], std::int32_t width, std::int32_t height, float threshold, int threads,
              CodecExecution::SimdPath path, const PixelBuffer* pixels, RowSink rows, bool load) {
    RunBands(threads, Job{.planes = planes,
                          .width = width,
                          .height = height,
                          .limit = ResetLimit(threshold),
                          .kernels = KernelsOf(path),
                          .pixels = pixels,
                          .rows = rows,
                          .load = load && pixels != nullptr,
                          .source = pixels,
                          .need = {}});
}

void RoundTrip(const PixelBuffer& source, const PixelBuffer& pixels, float threshold, int threads,
               CodecExecution::SimdPath path, RowSink rows, RowSource need) {
    RunBands(threads, Job{.planes = nullptr,
                          .width = pixels.width,
                          .height = pixels.height,
                          .limit = ResetLimit(threshold),
                          .kernels = KernelsOf(path),
                          .pixels = &pixels,
                          .rows = rows,
                          .load = true,
                          .source = &source,
                          .need = need});
}

void Inspect(const std::int32_t* const samples[3], std::int32_t width, std::int32_t height, std::int32_t y0,
             std::int32_t x0, float threshold, TileWorkings* out) {
    const int rw = width - x0 < kSide ? width - x0 : kSide;
    const int rh = height - y0 < kSide ? height - y0 : kSide;
    out->rows = rh;
    out->columns = rw;
    std::int32_t* const tile[3] = {out->reconstructed[0], out->reconstructed[1], out->reconstructed[2]};
    for (int k = 0; k < 3; ++k) {
        for (int at = 0; at < kTileSamples; ++at) tile[k][at] = samples[k][at];
        ForwardGeneral(tile[k], kSide, rw, rh, kLevels);
        std::memcpy(out->decomposed[k], tile[k], sizeof out->decomposed[k]);
    }
    ResetTile(tile, kSide, rw, rh, y0, x0, width, height, ResetLimit(threshold), out->reset);
    for (int k = 0; k < 3; ++k) {
        std::memcpy(out->thresholded[k], tile[k], sizeof out->thresholded[k]);
        InverseGeneral(tile[k], kSide, rw, rh, kLevels);
    }
}

bool FromLayout(const std::int32_t* const layout[3], std::int32_t width, std::int32_t height, std::int32_t rowBegin,
                std::int32_t rowEnd, std::int16_t* const planes[3], std::ptrdiff_t stride) {
    std::vector<int> colLevel(static_cast<std::size_t>(width));
    for (std::int32_t x = 0; x < width; ++x) colLevel[static_cast<std::size_t>(x)] = AxisLevel(x, width, kLevels);
    bool fits = true;
    for (std::int32_t y = rowBegin; y < rowEnd; ++y) {
        const int ly = AxisLevel(y, height, kLevels);
        for (std::int32_t x = 0; x < width; ++x) {
            const int lx = colLevel[static_cast<std::size_t>(x)];
            const int f = ly < lx ? ly : lx;
            const std::size_t at = static_cast<std::size_t>(LayoutIndex(y, height, f)) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(LayoutIndex(x, width, f));
            for (int k = 0; k < 3; ++k) {
                const std::int32_t v = layout[k][at];
                fits = fits && v >= kSmallestCoefficient && v <= kLargestCoefficient;
                planes[k][(y - rowBegin) * stride + x] = static_cast<std::int16_t>(v);
            }
        }
    }
    return fits;
}

// Every value is a pixel (0..255) or a detail. The row split of a level works on the
// even samples of the level before, pixels as loaded, so its details odd - even + 128
// lie in [-127, 383]; the column split then pairs pixels with pixels and those details
// with each other, the latter giving [-127 - 383 + 128, 383 + 127 + 128] = [-382, 638].
void Coefficients(const PixelBuffer& loaded, float threshold, std::int32_t rowBegin, std::int32_t rowEnd,
                  std::int16_t* const planes[3], std::ptrdiff_t stride) {
    const std::int32_t width = loaded.width;
    const std::int32_t height = loaded.height;
    const std::int64_t limit = ResetLimit(threshold);
    alignas(64) std::int32_t tile[3][kSide * kSide];
    for (std::int32_t y0 = rowBegin; y0 < rowEnd; y0 += kSide) {
        const int rh = rowEnd - y0 < kSide ? rowEnd - y0 : kSide;
        for (std::int32_t x0 = 0; x0 < width; x0 += kSide) {
            const int rw = width - x0 < kSide ? width - x0 : kSide;
            for (int y = 0; y < rh; ++y) {
                const std::uint8_t* pixel = loaded.Pixel(x0, y0 + y);
                for (int x = 0; x < rw; ++x) {
                    tile[0][y * kSide + x] = pixel[3 * x];
                    tile[1][y * kSide + x] = pixel[3 * x + 1];
                    tile[2][y * kSide + x] = pixel[3 * x + 2];
                }
            }
            for (int k = 0; k < 3; ++k) ForwardGeneral(tile[k], kSide, rw, rh, kLevels);
            // (See Chunk: in a whole tile only the results at local rows and columns
            // 0 and 8 can lie in the low band.)
            const bool whole = rw == kSide && rh == kSide;
            for (int y = 0; y < rh; ++y) {
                std::int16_t* out[3];
                for (int k = 0; k < 3; ++k) out[k] = planes[k] + (y0 - rowBegin + y) * stride + x0;
                for (int x = 0; x < rw; ++x) {
                    const int at = y * kSide + x;
                    const std::int32_t s = tile[0][at] + tile[1][at] + tile[2][at] - 384;
                    bool reset = (s < 0 ? -s : s) < limit;
                    if (reset && (!whole || (y % 8 == 0 && x % 8 == 0)))
                        reset = !InLowBand(y0 + y, x0 + x, width, height, kLevels);
                    for (int k = 0; k < 3; ++k) out[k][x] = static_cast<std::int16_t>(reset ? 128 : tile[k][at]);
                }
            }
        }
    }
}

// From any int16 values: each merge adds one earlier result to another, less 128, and a
// sample is rebuilt through at most 2 * kLevels merges, so every sum is below
// (2 * kLevels + 1) * 2^15 + 2 * kLevels * 128 in magnitude, far inside int32.
void FromCoefficients(const std::int16_t* const planes[3], std::ptrdiff_t stride, std::int32_t rowBegin,
                      std::int32_t rowEnd, const PixelBuffer& pixels) {
    const std::int32_t width = pixels.width;
    alignas(64) std::int32_t tile[3][kSide * kSide];
    for (std::int32_t y0 = rowBegin; y0 < rowEnd; y0 += kSide) {
        const int rh = rowEnd - y0 < kSide ? rowEnd - y0 : kSide;
        for (std::int32_t x0 = 0; x0 < width; x0 += kSide) {
            const int rw = width - x0 < kSide ? width - x0 : kSide;
            for (int k = 0; k < 3; ++k) {
                for (int y = 0; y < rh; ++y) {
                    const std::int16_t* in = planes[k] + (y0 - rowBegin + y) * stride + x0;
                    for (int x = 0; x < rw; ++x) tile[k][y * kSide + x] = in[x];
                }
                InverseGeneral(tile[k], kSide, rw, rh, kLevels);
            }
            for (int y = 0; y < rh; ++y) {
                std::uint8_t* pixel = pixels.Pixel(x0, y0 + y);
                for (int x = 0; x < rw; ++x) {
                    for (int k = 0; k < 3; ++k) {
                        const std::int32_t v = tile[k][y * kSide + x];
                        pixel[3 * x + k] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
                    }
                }
            }
        }
    }
}

}  // namespace WaveletTiles
