#pragma once

#include <cstdint>
#include <memory>

#include "codec/CodecExecution.h"
#include "codec/PixelBuffer.h"
#include "codec/RowSink.h"
#include "codec/RowSource.h"
#include "codec/block/FloatBlock.h"

struct BlockKernels;
struct BlockKernelTables;
struct BlockPassConstants;

// The block cosine-transform codec. It borrows the picture's pixels, cuts them into
// 8 x 8 blocks, and for each block of its Y, Cr and Cb planes keeps 64 quantised
// coefficients. Compress() reads the pixels into coefficients; Decompress() turns
// the coefficients back into pixels, in place.
//
// Both passes give the same bytes on every path: the scalar kernels (m_simd Plain),
// or vector kernels that compute many of the same sums side by side, over any number
// of threads that share the block rows (m_threads); and the same bytes as the loops
// as written.
class CBlockCodec {
public:
    // Builds the block grid and zeroed coefficient storage, and fills g_cosTable.
    // Does not read the pixels. Throws std::bad_alloc when storage cannot be had.
    explicit CBlockCodec(const PixelBuffer& pixels);
    ~CBlockCodec();

    CBlockCodec(const CBlockCodec&) = delete;
    CBlockCodec& operator=(const CBlockCodec&) = delete;

    // Forward transform and quantisation of every block at m_scale.
    void Compress();
    // Dequantisation at m_scale, inverse transform and write-back of every block;
    // `rows` hears of each block row's 8 pixel rows as they are written.
    void Decompress(RowSink rows = {});
    // Compress then Decompress in one pass: each run of a few blocks is inverted right
    // after its forward sums, while its coefficients are still in cache. Blocks are
    // independent, so the pixels and the coefficient blocks (left dequantised) are
    // exactly those of the two passes.
    void CompressAndDecompress(RowSink rows = {});
    // The same pixels for a caller that never reads the coefficients: each run's
    // coefficients stay in a buffer on the stack, and the coefficient storage is left
    // as it was. Storage that nothing touches is never supplied by the system, so a
    // session of these costs no memory for it. `source` is told of each block row's
    // pixel rows before they are read.
    void RoundTrip(RowSink rows = {}, RowSource source = {});
    // The same two passes through the loops as written, one sum at a time: the
    // reference every kernel is tested against.
    void CompressAsWritten();
    void DecompressAsWritten();

    // Compress in two halves, for tools that quantise one picture at many scales:
    // ForwardSums stores every block's 64 forward sums (the float accumulators before
    // the quantise factor) into `sums`, and QuantiseSums(sums) then leaves in the
    // coefficient blocks exactly what Compress leaves at m_scale, on every path and
    // thread count. `sums` holds 3 * BlockCount() blocks: the Y blocks, then Cr, then
    // Cb, each in grid order like m_yBlocks. Neither reads nor writes anything else.
    void ForwardSums(FloatBlock* sums) const;
    void QuantiseSums(const FloatBlock* sums);

    // Block rows [rowBegin, rowEnd) and block columns [colBegin, colEnd) of the grid.
    struct BlockRange {
        std::int32_t rowBegin;
        std::int32_t rowEnd;
        std::int32_t colBegin;
        std::int32_t colEnd;
    };
    // Hears every block's quantised coefficients (Y, Cr, Cb) before they are
    // dequantised, on the thread that codes the block; it must not throw.
    struct BlockListener {
        void (*heard)(void* context, const float* const coefficients[3]);
        void* context;
    };
    // What QuantiseSums(sums) then Decompress write into the blocks of `range`, each
    // block quantised from its sums on the stack and inverted at once: the same pixels
    // there, while the coefficient storage (never touched, so never supplied by the
    // system) and every pixel outside the range stay as they were.
    void DecompressFromSums(const FloatBlock* sums, const BlockRange& range, const BlockListener* listener = nullptr);

    std::int32_t m_height;
    std::int32_t m_width;
    std::int32_t m_blockRows;
    std::int32_t m_blockCols;
    PixelBuffer m_pixels;
    // The quantiser scale, set by the caller before every Compress/Decompress pair:
    // (100 - quality) * 0.02. A scale of 0 keeps the coefficients unquantised.
    float m_scale = 1.0f;

    // Coefficient blocks of the three planes, block (i, j) at index i * m_blockCols + j.
    FloatBlock* m_yBlocks;
    FloatBlock* m_crBlocks;
    FloatBlock* m_cbBlocks;

    // How the passes run; both start from the environment (codec/CodecExecution.h). A
    // path the processor lacks runs the scalar kernels.
    CodecExecution::SimdPath m_simd;
    int m_threads;

    std::size_t BlockCount() const {
        return static_cast<std::size_t>(m_blockRows) * static_cast<std::size_t>(m_blockCols);
    }

private:
    // CompressAndDecompress (`store`) or RoundTrip.
    void Fused(bool store, RowSink rows, RowSource source);
    // Forward sums and quantisation of blocks [first, last) of block row i into the
    // coefficient storage; and their dequantisation, inverse and write-back.
    void ForwardBlocks(const BlockKernels& kernels, const BlockKernelTables& tables, const BlockPassConstants& pc,
                       std::int32_t i, std::int32_t first, std::int32_t last, FloatBlock* yOut, FloatBlock* crOut,
                       FloatBlock* cbOut) const;
    void InverseBlocks(const BlockKernels& kernels, const BlockKernelTables& tables, const BlockPassConstants& pc,
                       std::int32_t i, std::int32_t first, std::int32_t last);
    // Forward sums and quantisation of block (i, j) into `out`.
    void SumBlock(const BlockKernels& kernels, const BlockKernelTables& tables, const BlockPassConstants& pc,
                  std::int32_t i, std::int32_t j, float* const out[3]) const;
    // Dequantisation of `coefficients` in place, inverse and write-back of block (i, j).
    void InvertBlock(const BlockKernels& kernels, const BlockKernelTables& tables, const BlockPassConstants& pc,
                     std::int32_t i, std::int32_t j, float* const coefficients[3]);

    // The forward pass into the given blocks: quantised at m_scale, or only summed.
    void Forward(bool sumsOnly, FloatBlock* yOut, FloatBlock* crOut, FloatBlock* cbOut) const;

    struct FreeDeleter {
        void operator()(FloatBlock* p) const;
    };
    std::unique_ptr<FloatBlock[], FreeDeleter> m_storage;
};
