#include "codec/block/CBlockCodec.h"

#include <cstdlib>
#include <new>

#include "codec/block/BlockKernels.h"
#include "codec/block/BlockQuantiser.h"
#include "codec/block/BlockTables.h"
#include "codec/block/ColourConversion.h"
#include "core/CWorkerPool.h"
#include "core/LargeBuffers.h"

namespace {

// One block's samples of the three planes, rows in the pixel memory's order.
struct SampleBlocks {
    float y[64];
    float cr[64];
    float cb[64];
};

// ---- The loops as written: one sum at a time. The kernels are tested against these. ----

// Sum over the 64 samples of sample[8r + c] * T[(2c+1)v] * T[(2r+1)u], products in
// double, the accumulator rounded to float after every addition, rows outermost.
float ForwardSum(const float* sample, int u, int v) {
    float acc = 0.0f;
    for (int r = 0; r < 8; ++r) {
        const double tr = g_cosTable[(2 * r + 1) * u];
        for (int c = 0; c < 8; ++c) {
            const double product = static_cast<double>(sample[8 * r + c]) * g_cosTable[(2 * c + 1) * v] * tr;
            acc = static_cast<float>(static_cast<double>(acc) + product);
        }
    }
    return acc;
}

// The scaled value is rounded to float, then rounded to a whole number with halves
// away from zero and truncated to a 32-bit integer.
float RoundQuantised(float sum, double factor) {
    const float scaled = static_cast<float>(static_cast<double>(sum) * factor);
    const double shifted = scaled > 0.0f ? static_cast<double>(scaled) + 0.5 : static_cast<double>(scaled) - 0.5;
    return static_cast<float>(static_cast<std::int32_t>(shifted));
}

// Quantises one summed coefficient. At scale 0 the sum is only normalised by
// C(u) C(v) / 4: dividing by a zero step would wipe the picture.
float Quantise(float sum, int u, int v, std::int32_t step, float scale) {
    if (scale == 0.0f) {
        return static_cast<float>(static_cast<double>(sum) * CoefficientNorm(u, v));
    }
    return RoundQuantised(sum, QuantiseFactor(u, v, step, scale));
}

void ForwardBlock(const float* sample, float* coefficient, const std::int32_t* quant, float scale) {
    for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
            const int k = 8 * u + v;
            coefficient[k] = Quantise(ForwardSum(sample, u, v), u, v, quant[k], scale);
        }
    }
}

// Q * scale * coefficient in double, rounded to float.
float Dequantise(float coefficient, double stepTimesScale) {
    return static_cast<float>(stepTimesScale * static_cast<double>(coefficient));
}

// Dequantises in place unless the scale is 0, where the coefficients were never
// quantised; then sums the 64 terms coefficient * T[(2r+1)u] * T[(2c+1)v] * C(u) *
// C(v) * 0.25 for every output sample, left to right in double, the accumulator
// rounded to float after every addition.
void InverseBlock(float* coefficient, float* output, const std::int32_t* quant, float scale) {
    if (scale != 0.0f) {
        for (int k = 0; k < 64; ++k) {
            coefficient[k] = Dequantise(coefficient[k], static_cast<double>(quant[k]) * static_cast<double>(scale));
        }
    }
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            float acc = 0.0f;
            for (int u = 0; u < 8; ++u) {
                const double tr = g_cosTable[(2 * r + 1) * u];
                const double cu = TransformC(u);
                for (int v = 0; v < 8; ++v) {
                    const double term = static_cast<double>(coefficient[8 * u + v]) * tr *
                                        static_cast<double>(g_cosTable[(2 * c + 1) * v]) * cu *
                                        static_cast<double>(TransformC(v)) * 0.25;
                    acc = static_cast<float>(static_cast<double>(acc) + term);
                }
            }
            output[8 * r + c] = acc;
        }
    }
}

// ---- Shared by both paths: gathering and writing back one block. ----

// Columns past the right edge stay 0.0; a row past the last memory row ends the
// gathering. A missing pixel counts as plane value 128.
void GatherBlock(const PixelBuffer& pixels, std::int32_t i, std::int32_t j, SampleBlocks& s) {
    for (int r = 0; r < 8; ++r) {
        const std::int32_t y = 8 * i + r;
        if (y >= pixels.height) break;
        for (int c = 0; c < 8; ++c) {
            const std::int32_t x = 8 * j + c;
            if (x >= pixels.width) continue;
            const std::uint8_t* p = pixels.Pixel(x, y);
            const PlaneValues pv = ForwardConvert(p[0], p[1], p[2]);
            s.y[8 * r + c] = pv.y;
            s.cr[8 * r + c] = pv.cr;
            s.cb[8 * r + c] = pv.cb;
        }
    }
}

void WriteBlock(const PixelBuffer& pixels, std::int32_t i, std::int32_t j, const SampleBlocks& out) {
    for (int r = 0; r < 8; ++r) {
        const std::int32_t y = 8 * i + r;
        if (y >= pixels.height) break;
        for (int c = 0; c < 8; ++c) {
            const std::int32_t x = 8 * j + c;
            if (x >= pixels.width) continue;
            InverseConvert(out.y[8 * r + c], out.cr[8 * r + c], out.cb[8 * r + c], pixels.Pixel(x, y));
        }
    }
}

// The kernels of the codec's path; the scalar ones where the processor lacks it.
const BlockKernels* ActiveKernels(CodecExecution::SimdPath path) {
    const BlockKernels* kernels = CodecExecution::Supported(path) ? KernelsFor(path) : nullptr;
    return kernels != nullptr ? kernels : &kBlockKernelsScalar;
}

// Whether block (i, j) lies wholly inside the picture.
bool WholeBlock(const PixelBuffer& pixels, std::int32_t i, std::int32_t j) {
    return 8 * i + 8 <= pixels.height && 8 * j + 8 <= pixels.width;
}

}  // namespace

void CBlockCodec::FreeDeleter::operator()(FloatBlock* p) const { std::free(p); }

CBlockCodec::CBlockCodec(const PixelBuffer& pixels)
    : m_height(pixels.height), m_width(pixels.width), m_blockRows(pixels.height / 8 + (pixels.height % 8 != 0 ? 1 : 0)),
      m_blockCols(pixels.width / 8 + (pixels.width % 8 != 0 ? 1 : 0)), m_pixels(pixels) {
    // One zero-filled allocation for the three planes' blocks: calloc memory is
    // supplied lazily, and all-zero bytes are blocks of 0.0 coefficients.
    const std::size_t count = BlockCount();
    void* memory = LargeBuffers::AllocateZeroed(count * 3, sizeof(FloatBlock));
    if (memory == nullptr) throw std::bad_alloc();
    m_storage.reset(static_cast<FloatBlock*>(memory));
    m_yBlocks = m_storage.get();
    m_crBlocks = m_yBlocks + count;
    m_cbBlocks = m_crBlocks + count;
    FillCosTable();
    (void)KernelTables();  // built here, before any pass runs on worker threads
}

CBlockCodec::~CBlockCodec() = default;

std::uint64_t CBlockCodec::StorageBytes(std::int32_t width, std::int32_t height) {
    const auto blocks = [](std::int32_t side) { return (static_cast<std::uint64_t>(side) + 7) / 8; };
    return blocks(width) * blocks(height) * 3 * sizeof(FloatBlock);
}

void CBlockCodec::Take(const Run& run) {
    m_scale = run.scale;
    m_simd = run.execution.simd;
    m_threads = run.execution.threads;
}

// Block rows are shared among the threads; every block reads only its own pixels and
// writes only its own coefficients, so the threads never write the same memory.
void CBlockCodec::Compress(const Run& run) {
    Take(run);
    Forward(false, m_yBlocks, m_crBlocks, m_cbBlocks);
}

void CBlockCodec::ForwardSums(FloatBlock* sums, const CodecExecution::Settings& execution) {
    m_simd = execution.simd;
    m_threads = execution.threads;
    const std::size_t count = BlockCount();
    Forward(true, sums, sums + count, sums + 2 * count);
}

// The same rounding as Quantise, with the factors of the pass computed once.
void CBlockCodec::QuantiseSums(const FloatBlock* sums, const Run& run) {
    Take(run);
    const BlockQuantiser quantiser(m_scale);
    const std::size_t count = BlockCount();
    FloatBlock* out[3] = {m_yBlocks, m_crBlocks, m_cbBlocks};
    CWorkerPool::For(m_threads, m_blockRows, [&, this](std::int64_t row) {
        const std::size_t first = static_cast<std::size_t>(row) * m_blockCols;
        for (int p = 0; p < 3; ++p) {
            for (std::size_t b = first; b < first + static_cast<std::size_t>(m_blockCols); ++b)
                quantiser.Quantise(sums[p * count + b].m_data, p, out[p][b].m_data);
        }
    });
}

// Blocks are independent, so quantising and inverting each on its own gives the
// pixels of the two whole passes.
void CBlockCodec::DecompressFromSums(const FloatBlock* sums, const Run& run, const BlockRange& range,
                                     const PixelBuffer& target, const BlockListener* listener) {
    Take(run);
    const BlockKernels* kernels = ActiveKernels(m_simd);
    const BlockKernelTables& tables = KernelTables();
    const BlockQuantiser quantiser(m_scale);
    const std::size_t count = BlockCount();
    CWorkerPool::For(m_threads, range.rowEnd - range.rowBegin, [&, this](std::int64_t item) {
        const auto i = static_cast<std::int32_t>(range.rowBegin + item);
        for (std::int32_t j = range.colBegin; j < range.colEnd; ++j) {
            const std::size_t b = static_cast<std::size_t>(i) * m_blockCols + j;
            alignas(64) FloatBlock blocks[3];
            float* coefficients[3] = {blocks[0].m_data, blocks[1].m_data, blocks[2].m_data};
            for (int p = 0; p < 3; ++p) quantiser.Quantise(sums[p * count + b].m_data, p, coefficients[p]);
            if (listener != nullptr) listener->heard(listener->context, coefficients);
            InvertBlock(*kernels, tables, quantiser.Constants(), i, j, coefficients, target);
        }
    });
}

// For the sums alone the kernels get a factor of exactly 1.0 and no rounding, so they
// store each float accumulator as it is.
void CBlockCodec::Forward(bool sumsOnly, FloatBlock* yOut, FloatBlock* crOut, FloatBlock* cbOut) const {
    const BlockKernels* kernels = ActiveKernels(m_simd);
    const BlockKernelTables& tables = KernelTables();
    BlockPassConstants pc = MakeBlockPassConstants(m_scale);
    if (sumsOnly) {
        pc.unquantised = true;
        pc.estimate = false;
        for (auto& table : pc.factor)
            for (double& f : table) f = 1.0;
    }
    CWorkerPool::For(m_threads, m_blockRows, [&, this](std::int64_t row) {
        ForwardBlocks(*kernels, tables, pc, static_cast<std::int32_t>(row), 0, m_blockCols, yOut, crOut, cbOut);
    });
}

void CBlockCodec::ForwardBlocks(const BlockKernels& kernels, const BlockKernelTables& tables,
                                const BlockPassConstants& pc, std::int32_t i, std::int32_t first, std::int32_t last,
                                FloatBlock* yOut, FloatBlock* crOut, FloatBlock* cbOut) const {
    for (std::int32_t j = first; j < last; ++j) {
        const std::size_t b = static_cast<std::size_t>(i) * m_blockCols + j;
        float* const out[3] = {yOut[b].m_data, crOut[b].m_data, cbOut[b].m_data};
        SumBlock(kernels, tables, pc, i, j, out);
    }
}

void CBlockCodec::SumBlock(const BlockKernels& kernels, const BlockKernelTables& tables, const BlockPassConstants& pc,
                           std::int32_t i, std::int32_t j, float* const out[3]) const {
    if (WholeBlock(m_pixels, i, j)) {
        kernels.forwardPixels(tables, pc, m_pixels.Pixel(8 * j, 8 * i), m_pixels.stride, out);
    } else {
        SampleBlocks s{};
        GatherBlock(m_pixels, i, j, s);
        const float* samples[3] = {s.y, s.cr, s.cb};
        kernels.forwardSamples(tables, pc, samples, out);
    }
}

void CBlockCodec::InvertBlock(const BlockKernels& kernels, const BlockKernelTables& tables,
                              const BlockPassConstants& pc, std::int32_t i, std::int32_t j,
                              float* const coefficients[3], const PixelBuffer& pixels) const {
    if (WholeBlock(pixels, i, j)) {
        kernels.inversePixels(tables, pc, coefficients, pixels.Pixel(8 * j, 8 * i), pixels.stride);
    } else {
        SampleBlocks out;
        float* samples[3] = {out.y, out.cr, out.cb};
        kernels.inverseSamples(tables, pc, coefficients, samples);
        WriteBlock(pixels, i, j, out);
    }
}

void CBlockCodec::InverseBlocks(const BlockKernels& kernels, const BlockKernelTables& tables,
                                const BlockPassConstants& pc, std::int32_t i, std::int32_t first, std::int32_t last) {
    for (std::int32_t j = first; j < last; ++j) {
        const std::size_t b = static_cast<std::size_t>(i) * m_blockCols + j;
        float* coefficients[3] = {m_yBlocks[b].m_data, m_crBlocks[b].m_data, m_cbBlocks[b].m_data};
        InvertBlock(kernels, tables, pc, i, j, coefficients, m_pixels);
    }
}

void CBlockCodec::Decompress(const Run& run, RowSink rows) {
    Take(run);
    const BlockKernels* kernels = ActiveKernels(m_simd);
    const BlockKernelTables& tables = KernelTables();
    const BlockPassConstants pc = MakeBlockPassConstants(m_scale);
    CWorkerPool::For(m_threads, m_blockRows, [&, this](std::int64_t row) {
        const auto i = static_cast<std::int32_t>(row);
        InverseBlocks(*kernels, tables, pc, i, 0, m_blockCols);
        const std::int32_t first = 8 * i;
        rows(first, m_height - first < 8 ? m_height - first : 8);
    });
}

// A block's forward pass reads only its own pixels and writes only its own
// coefficients, and its inverse reads only those coefficients and writes only its own
// pixels, so inverting a block right after its forward sums changes nothing in any
// other block: the result is the two passes' to the bit. A run of kFusedRun blocks
// (6 KiB of coefficients, 1.5 KiB of pixels) stays in the first-level cache between
// the two halves, and each half reuses its own 32 KiB table over the run instead of
// the two tables alternating block by block. The coefficient storage is touched once
// per round trip instead of written in one pass and read back in another, which
// made the whole run faster; the run's length matters little, and 8 was the best
// on one thread (bench/README.md, "Behind other choices in the code").
void CBlockCodec::CompressAndDecompress(const Run& run, RowSink rows) {
    Take(run);
    Fused(true, rows, {});
}

void CBlockCodec::RoundTrip(const Run& run, RowSink rows, RowSource source) {
    Take(run);
    Fused(false, rows, source);
}

// With `store` false the run's coefficients live on the stack: only where they are
// kept differs, not one operation on them.
void CBlockCodec::Fused(bool store, RowSink rows, RowSource source) {
    constexpr std::int32_t kFusedRun = 8;
    const BlockKernels* kernels = ActiveKernels(m_simd);
    const BlockKernelTables& tables = KernelTables();
    const BlockPassConstants pc = MakeBlockPassConstants(m_scale);
    CWorkerPool::For(m_threads, m_blockRows, [&, this](std::int64_t row) {
        const auto i = static_cast<std::int32_t>(row);
        const std::int32_t top = 8 * i;
        const std::int32_t height = m_height - top < 8 ? m_height - top : 8;
        source(top, height);
        alignas(64) FloatBlock run[3][kFusedRun];
        for (std::int32_t first = 0; first < m_blockCols; first += kFusedRun) {
            const std::int32_t last = m_blockCols - first < kFusedRun ? m_blockCols : first + kFusedRun;
            auto blocks = [&](std::int32_t j, float* out[3]) {
                const std::size_t b = static_cast<std::size_t>(i) * m_blockCols + j;
                FloatBlock* const planes[3] = {m_yBlocks, m_crBlocks, m_cbBlocks};
                for (int p = 0; p < 3; ++p) out[p] = store ? planes[p][b].m_data : run[p][j - first].m_data;
            };
            for (std::int32_t j = first; j < last; ++j) {
                float* out[3];
                blocks(j, out);
                SumBlock(*kernels, tables, pc, i, j, out);
            }
            for (std::int32_t j = first; j < last; ++j) {
                float* coefficients[3];
                blocks(j, coefficients);
                InvertBlock(*kernels, tables, pc, i, j, coefficients, m_pixels);
            }
        }
        rows(top, height);
    });
}

void CBlockCodec::QuantisedRows(const Run& run, std::int32_t rowBegin, std::int32_t rowEnd, std::int16_t* out) const {
    const BlockKernels* kernels = ActiveKernels(run.execution.simd);
    const BlockKernelTables& tables = KernelTables();
    const BlockPassConstants pc = MakeBlockPassConstants(run.scale);
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        for (std::int32_t j = 0; j < m_blockCols; ++j) {
            alignas(64) FloatBlock blocks[3];
            float* const coefficients[3] = {blocks[0].m_data, blocks[1].m_data, blocks[2].m_data};
            SumBlock(*kernels, tables, pc, i, j, coefficients);
            for (int p = 0; p < 3; ++p)
                for (int k = 0; k < 64; ++k) out[64 * p + k] = static_cast<std::int16_t>(coefficients[p][k]);
            out += 3 * 64;
        }
    }
}

void CBlockCodec::DecompressRows(const std::int16_t* coefficients, const Run& run, std::int32_t rowBegin,
                                 std::int32_t rowEnd, const PixelBuffer& target) const {
    const BlockKernels* kernels = ActiveKernels(run.execution.simd);
    const BlockKernelTables& tables = KernelTables();
    const BlockPassConstants pc = MakeBlockPassConstants(run.scale);
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        for (std::int32_t j = 0; j < m_blockCols; ++j) {
            alignas(64) FloatBlock blocks[3];
            float* const planes[3] = {blocks[0].m_data, blocks[1].m_data, blocks[2].m_data};
            for (int p = 0; p < 3; ++p)
                for (int k = 0; k < 64; ++k) planes[p][k] = static_cast<float>(coefficients[64 * p + k]);
            coefficients += 3 * 64;
            InvertBlock(*kernels, tables, pc, i, j, planes, target);
        }
    }
}

// The loops as written, one sum at a time; the same block rows shared among threads.
void CBlockCodec::CompressAsWritten(const Run& run) {
    Take(run);
    CWorkerPool::For(m_threads, m_blockRows, [this](std::int64_t row) {
        const auto i = static_cast<std::int32_t>(row);
        for (std::int32_t j = 0; j < m_blockCols; ++j) {
            SampleBlocks s{};
            GatherBlock(m_pixels, i, j, s);
            const std::size_t b = static_cast<std::size_t>(i) * m_blockCols + j;
            ForwardBlock(s.y, m_yBlocks[b].m_data, g_lumQuant, m_scale);
            ForwardBlock(s.cr, m_crBlocks[b].m_data, g_chromQuant, m_scale);
            ForwardBlock(s.cb, m_cbBlocks[b].m_data, g_chromQuant, m_scale);
        }
    });
}

void CBlockCodec::DecompressAsWritten(const Run& run) {
    Take(run);
    CWorkerPool::For(m_threads, m_blockRows, [this](std::int64_t row) {
        const auto i = static_cast<std::int32_t>(row);
        for (std::int32_t j = 0; j < m_blockCols; ++j) {
            SampleBlocks out;
            const std::size_t b = static_cast<std::size_t>(i) * m_blockCols + j;
            InverseBlock(m_yBlocks[b].m_data, out.y, g_lumQuant, m_scale);
            InverseBlock(m_crBlocks[b].m_data, out.cr, g_chromQuant, m_scale);
            InverseBlock(m_cbBlocks[b].m_data, out.cb, g_chromQuant, m_scale);
            WriteBlock(m_pixels, i, j, out);
        }
    });
}
