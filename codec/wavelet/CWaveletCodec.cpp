#include "codec/wavelet/CWaveletCodec.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "codec/wavelet/WaveletKernels.h"
#include "codec/wavelet/WaveletRows.h"
#include "codec/wavelet/WaveletTiles.h"
#include "core/CWorkerPool.h"
#include "core/CodecExecution.h"
#include "core/LargeBuffers.h"

namespace {

// Column steps work on strips of this many neighbouring columns, so that every row
// access is a contiguous run of memory instead of one sample per row.
constexpr std::int32_t kStripWidth = 64;

// ceil(n / 2): the number of low (even-position) samples of a line of length n.
constexpr std::int32_t LowCount(std::int32_t n) { return n / 2 + n % 2; }

}  // namespace

void CWaveletCodec::FreeDeleter::operator()(std::int32_t* p) const { std::free(p); }

CWaveletCodec::CWaveletCodec(const PixelBuffer& pixels)
    : CWaveletCodec(pixels, CodecExecution::SimdFromEnvironment(), CodecExecution::ThreadsFromEnvironment()) {}

CWaveletCodec::CWaveletCodec(const PixelBuffer& pixels, CodecExecution::SimdPath simd, int threads)
    : CWaveletCodec(pixels, simd, threads, Load::Now) {}

CWaveletCodec::CWaveletCodec(const PixelBuffer& pixels, CodecExecution::SimdPath simd, int threads, Load load)
    : m_height(pixels.height), m_width(pixels.width), m_pixels(pixels), m_simd(simd), m_threads(threads) {
    const std::size_t samples = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    void* memory = LargeBuffers::Allocate(samples * 3 * sizeof(std::int32_t));
    if (memory == nullptr) throw std::bad_alloc();
    m_storage.reset(static_cast<std::int32_t*>(memory));
    for (int k = 0; k < 3; ++k) m_planes[k] = m_storage.get() + samples * k;
    if (load == Load::Now) LoadPlanes(CodecExecution::Settings{simd, threads});
}

CWaveletCodec::~CWaveletCodec() = default;

std::uint64_t CWaveletCodec::StorageBytes(std::int32_t width, std::int32_t height) {
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3 * sizeof(std::int32_t);
}

void CWaveletCodec::Take(const CodecExecution::Settings& execution) {
    m_simd = execution.simd;
    m_threads = execution.threads;
}

namespace {

// The row kernels of the codec's path, or nullptr for the plain loops.
const WaveletKernels* RowKernels(CodecExecution::SimdPath path) {
    return CodecExecution::Supported(path) ? WaveletKernelsFor(path) : nullptr;
}

}  // namespace

// Rows are shared among the threads (each row its own samples); the fresh planes'
// pages are first touched here, so the threads also share that cost.
void CWaveletCodec::LoadPlanes(const CodecExecution::Settings& execution) {
    Take(execution);
    const WaveletKernels* kernels = RowKernels(m_simd);
    CWorkerPool::For(m_threads, m_height, [this, kernels](std::int64_t y) {
        const std::size_t row = static_cast<std::size_t>(y) * m_width;
        const std::uint8_t* pixels = m_pixels.Pixel(0, static_cast<std::int32_t>(y));
        std::int32_t done = 0;
        if (kernels != nullptr && kernels->loadRow != nullptr) {
            kernels->loadRow(pixels, m_planes[0] + row, m_planes[1] + row, m_planes[2] + row, m_width);
            done = m_width - m_width % 16;
        }
        WaveletRows::Load(pixels, m_planes[0] + row, m_planes[1] + row, m_planes[2] + row, done, m_width);
    });
    m_planesLoaded = true;
}

std::size_t CWaveletCodec::TempSize(std::int32_t w, std::int32_t h) {
    const std::size_t strip = static_cast<std::size_t>(std::min(w, kStripWidth)) * static_cast<std::size_t>(h);
    return std::max(static_cast<std::size_t>(w), strip);
}

// A row split is done one row at a time: the row is copied aside, then its even
// samples are written to the low part and odd - even + 128 to the high part. Each row
// depends only on itself, so this equals splitting the whole region through one
// region-sized temporary.
void CWaveletCodec::SplitRows(std::int32_t w, std::int32_t h, int plane, std::int32_t* temp) {
    if (w <= 0 || h <= 0) return;
    const std::int32_t half = LowCount(w);
    for (std::int32_t y = 0; y < h; ++y) {
        std::int32_t* row = m_planes[plane] + static_cast<std::size_t>(y) * m_width;
        std::copy(row, row + w, temp);
        for (std::int32_t j = 0; j < half; ++j) row[j] = temp[2 * j];
        for (std::int32_t j = 0; half + j < w; ++j) row[half + j] = temp[2 * j + 1] + 128 - temp[2 * j];
    }
}

void CWaveletCodec::MergeRows(std::int32_t w, std::int32_t h, int plane, std::int32_t* temp) {
    if (w <= 0 || h <= 0) return;
    const std::int32_t half = LowCount(w);
    for (std::int32_t y = 0; y < h; ++y) {
        std::int32_t* row = m_planes[plane] + static_cast<std::size_t>(y) * m_width;
        std::copy(row, row + w, temp);
        for (std::int32_t j = 0; j < half; ++j) {
            row[2 * j] = temp[j];
            if (2 * j + 1 < w) row[2 * j + 1] = temp[j] + temp[half + j] - 128;
        }
    }
}

// Column steps go strip by strip: the strip's h rows are copied aside (rows of `sw`
// samples), then written back de-interleaved (split) or interleaved (merge). Columns
// are independent of each other, so this equals the whole-region temporary.
void CWaveletCodec::SplitColumns(std::int32_t w, std::int32_t h, int plane, std::int32_t* temp) {
    if (w <= 0 || h <= 0) return;
    const std::int32_t half = LowCount(h);
    std::int32_t* base = m_planes[plane];
    for (std::int32_t x0 = 0; x0 < w; x0 += kStripWidth) {
        const std::int32_t sw = std::min(kStripWidth, w - x0);
        for (std::int32_t y = 0; y < h; ++y) {
            const std::int32_t* src = base + static_cast<std::size_t>(y) * m_width + x0;
            std::copy(src, src + sw, temp + static_cast<std::size_t>(y) * sw);
        }
        for (std::int32_t j = 0; j < half; ++j) {
            const std::int32_t* even = temp + static_cast<std::size_t>(2 * j) * sw;
            std::copy(even, even + sw, base + static_cast<std::size_t>(j) * m_width + x0);
        }
        for (std::int32_t j = 0; half + j < h; ++j) {
            const std::int32_t* even = temp + static_cast<std::size_t>(2 * j) * sw;
            const std::int32_t* odd = even + sw;
            std::int32_t* dst = base + static_cast<std::size_t>(half + j) * m_width + x0;
            for (std::int32_t x = 0; x < sw; ++x) dst[x] = odd[x] + 128 - even[x];
        }
    }
}

void CWaveletCodec::MergeColumns(std::int32_t w, std::int32_t h, int plane, std::int32_t* temp) {
    if (w <= 0 || h <= 0) return;
    const std::int32_t half = LowCount(h);
    std::int32_t* base = m_planes[plane];
    for (std::int32_t x0 = 0; x0 < w; x0 += kStripWidth) {
        const std::int32_t sw = std::min(kStripWidth, w - x0);
        for (std::int32_t y = 0; y < h; ++y) {
            const std::int32_t* src = base + static_cast<std::size_t>(y) * m_width + x0;
            std::copy(src, src + sw, temp + static_cast<std::size_t>(y) * sw);
        }
        for (std::int32_t j = 0; j < half; ++j) {
            const std::int32_t* low = temp + static_cast<std::size_t>(j) * sw;
            std::copy(low, low + sw, base + static_cast<std::size_t>(2 * j) * m_width + x0);
            if (2 * j + 1 < h) {
                const std::int32_t* high = temp + static_cast<std::size_t>(half + j) * sw;
                std::int32_t* dst = base + static_cast<std::size_t>(2 * j + 1) * m_width + x0;
                for (std::int32_t x = 0; x < sw; ++x) dst[x] = low[x] + high[x] - 128;
            }
        }
    }
}

// Every level's region comes from the full picture size: W / 2^l and H / 2^l, rounded
// down. (For positive sizes the real quotient truncated equals the shift.) An odd
// region leaves its last low column or row out of the deeper levels.
void CWaveletCodec::Decompose(std::int32_t levels, std::int32_t* temp) {
    for (std::int32_t l = 0; l < levels; ++l) {
        const std::int32_t w = l < 31 ? m_width >> l : 0;
        const std::int32_t h = l < 31 ? m_height >> l : 0;
        for (int k = 0; k < 3; ++k) {
            SplitRows(w, h, k, temp);
            SplitColumns(w, h, k, temp);
        }
    }
}

void CWaveletCodec::Decompose(std::int32_t levels, int threads) {
    m_threads = threads;
    const std::size_t size = TempSize(m_width, m_height);
    std::unique_ptr<std::int32_t[], FreeDeleter> temp(
        static_cast<std::int32_t*>(std::malloc(3 * size * sizeof(std::int32_t))));
    if (!temp) throw std::bad_alloc();
    CWorkerPool::For(std::min(m_threads, 3), 3, [&, this](std::int64_t item) {
        const int k = static_cast<int>(item);
        std::int32_t* own = temp.get() + static_cast<std::size_t>(k) * size;
        for (std::int32_t l = 0; l < levels; ++l) {
            const std::int32_t w = l < 31 ? m_width >> l : 0;
            const std::int32_t h = l < 31 ? m_height >> l : 0;
            SplitRows(w, h, k, own);
            SplitColumns(w, h, k, own);
        }
    });
}

void CWaveletCodec::Reconstruct(std::int32_t levels, std::int32_t* temp) {
    for (std::int32_t l = levels - 1; l >= 0; --l) {
        const std::int32_t w = l < 31 ? m_width >> l : 0;
        const std::int32_t h = l < 31 ? m_height >> l : 0;
        for (int k = 0; k < 3; ++k) {
            MergeColumns(w, h, k, temp);
            MergeRows(w, h, k, temp);
        }
    }
}

void CWaveletCodec::Compress(std::int32_t levels, const Run& run) {
    m_threshold = run.threshold;
    Take(run.execution);
    if (levels == WaveletTiles::kLevels) {
        // Needs no working memory beyond a tile per thread, on its stack.
        WaveletTiles::Compress(m_planes, m_width, m_height, m_threshold, m_threads, m_simd, nullptr);
        return;
    }
    CompressAsWritten(levels, m_threshold);
}

void CWaveletCodec::RoundTrip(const PixelBuffer& loaded, const PixelBuffer& pixels, float threshold,
                              CodecExecution::SimdPath simd, int threads, RowSink rows, RowSource need) {
    WaveletTiles::RoundTrip(loaded, pixels, threshold, threads, simd, rows, need);
}

void CWaveletCodec::CompressAndWriteBack(std::int32_t levels, const Run& run, RowSink rows) {
    CompressAndWriteBack(levels, run, m_pixels, rows);
}

// Planes not loaded yet come from the codec's own pixels: the pass fills them as it
// goes only when it also writes into those.
void CWaveletCodec::CompressAndWriteBack(std::int32_t levels, const Run& run, const PixelBuffer& target, RowSink rows) {
    m_threshold = run.threshold;
    Take(run.execution);
    if (!m_planesLoaded && target.base != m_pixels.base) LoadPlanes(run.execution);
    if (levels == WaveletTiles::kLevels) {
        const bool load = !m_planesLoaded;
        WaveletTiles::Compress(m_planes, m_width, m_height, m_threshold, m_threads, m_simd, &target, rows, load);
        m_planesLoaded = true;
        return;
    }
    if (!m_planesLoaded) LoadPlanes(run.execution);
    CompressAsWritten(levels, m_threshold);
    WriteInto(target);
    rows(0, m_height);
}

void CWaveletCodec::CompressAsWritten(std::int32_t levels, float threshold) {
    m_threshold = threshold;
    // All working memory first: if it cannot be had, the planes are untouched.
    const std::size_t size = TempSize(m_width, m_height);
    std::unique_ptr<std::int32_t[], FreeDeleter> temp(
        static_cast<std::int32_t*>(std::malloc(size * sizeof(std::int32_t))));
    if (!temp) throw std::bad_alloc();

    Decompose(levels, temp.get());
    Threshold(levels, threshold);
    Reconstruct(levels, temp.get());
}

void CWaveletCodec::Threshold(std::int32_t levels, float threshold) {
    m_threshold = threshold;
    // The low band is i < H / D and j < W / D in real arithmetic, D = 2^levels, which
    // for integers is i * D < H and j * D < W. Outside it, a position whose three
    // samples' summed offset from 128 is within the threshold is reset in all planes.
    const std::int64_t d = levels >= 0 && levels < 62 ? (std::int64_t{1} << levels) : 0;
    const double limit = m_threshold;
    std::int32_t* p0 = m_planes[0];
    std::int32_t* p1 = m_planes[1];
    std::int32_t* p2 = m_planes[2];
    for (std::int32_t i = 0; i < m_height; ++i) {
        const bool lowRow = d != 0 && static_cast<std::int64_t>(i) * d < m_height;
        for (std::int32_t j = 0; j < m_width; ++j) {
            if (lowRow && static_cast<std::int64_t>(j) * d < m_width) continue;
            const std::size_t at = static_cast<std::size_t>(i) * m_width + j;
            const std::int64_t s = std::int64_t{p0[at]} + p1[at] + p2[at] - 384;
            if (static_cast<double>(s < 0 ? -s : s) < limit) {
                p0[at] = 128;
                p1[at] = 128;
                p2[at] = 128;
            }
        }
    }
}

void CWaveletCodec::WriteBack(const CodecExecution::Settings& execution) {
    Take(execution);
    WriteInto(m_pixels);
}

void CWaveletCodec::WriteInto(const PixelBuffer& target) {
    const WaveletKernels* kernels = RowKernels(m_simd);
    CWorkerPool::For(m_threads, m_height, [this, kernels, &target](std::int64_t y) {
        const std::size_t row = static_cast<std::size_t>(y) * m_width;
        std::uint8_t* pixels = target.Pixel(0, static_cast<std::int32_t>(y));
        std::int32_t done = 0;
        if (kernels != nullptr && kernels->writeRow != nullptr) {
            kernels->writeRow(m_planes[0] + row, m_planes[1] + row, m_planes[2] + row, pixels, m_width);
            done = m_width - m_width % 16;
        }
        WaveletRows::Write(m_planes[0] + row, m_planes[1] + row, m_planes[2] + row, pixels, done, m_width);
    });
}
