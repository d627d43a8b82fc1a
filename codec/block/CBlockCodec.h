#pragma once

#include <cstdint>
#include <memory>

#include "codec/block/FloatBlock.h"
#include "core/CodecExecution.h"
#include "core/PixelBuffer.h"
#include "core/RowSink.h"
#include "core/RowSource.h"

struct BlockKernels;
struct BlockKernelTables;
struct BlockPassConstants;

// The block cosine-transform codec. It borrows the picture's pixels, cuts them into
// 8 x 8 blocks, and for each block of its Y, Cr and Cb planes keeps 64 quantised
// coefficients. Compress() reads the pixels into coefficients; Decompress() turns
// the coefficients back into pixels, in place.
//
// Both passes give the same bytes on every path: the scalar kernels (SimdPath Plain),
// or vector kernels that compute many of the same sums side by side, over any number
// of threads that share the block rows; and the same bytes as the loops as written.
// Every pass is given its settings (a Run); the codec keeps those of the latest pass
// in m_scale, m_simd and m_threads, which only its own passes set.
class CBlockCodec {
public:
    // Builds the block grid and zeroed coefficient storage, and fills g_cosTable.
    // Does not read the pixels. Throws std::bad_alloc when storage cannot be had.
    explicit CBlockCodec(const PixelBuffer& pixels);
    // The bytes of storage the constructor obtains for a width x height picture: three
    // planes (Y, Cr, Cb) of one block of 64 floats per started 8 x 8 square.
    static std::uint64_t StorageBytes(std::int32_t width, std::int32_t height);
    ~CBlockCodec();

    CBlockCodec(const CBlockCodec&) = delete;
    CBlockCodec& operator=(const CBlockCodec&) = delete;

    // What one pass runs with: the quantiser scale, (100 - quality) * 0.02 (a scale of
    // 0 keeps the coefficients unquantised), and how it runs. A pair of passes over the
    // same coefficients (Compress then Decompress) takes the same scale.
    struct Run {
        float scale;
        CodecExecution::Settings execution;
    };

    // Forward transform and quantisation of every block.
    void Compress(const Run& run);
    // Dequantisation, inverse transform and write-back of every block; `rows` hears of
    // each block row's 8 pixel rows as they are written.
    void Decompress(const Run& run, RowSink rows = {});
    // Compress then Decompress in one pass: each run of a few blocks is inverted right
    // after its forward sums, while its coefficients are still in cache. Blocks are
    // independent, so the pixels and the coefficient blocks (left dequantised) are
    // exactly those of the two passes.
    void CompressAndDecompress(const Run& run, RowSink rows = {});
    // The same pixels for a caller that never reads the coefficients: each run's
    // coefficients stay in a buffer on the stack, and the coefficient storage is left
    // as it was. Storage that nothing touches is never supplied by the system, so a
    // session of these costs no memory for it. `source` is told of each block row's
    // pixel rows before they are read.
    void RoundTrip(const Run& run, RowSink rows = {}, RowSource source = {});
    // The same two passes through the loops as written, one sum at a time: the
    // reference every kernel is tested against.
    void CompressAsWritten(const Run& run);
    void DecompressAsWritten(const Run& run);

    // Compress in two halves, for tools that quantise one picture at many scales:
    // ForwardSums stores every block's 64 forward sums (the float accumulators before
    // the quantise factor) into `sums`, and QuantiseSums(sums, run) then leaves in the
    // coefficient blocks exactly what Compress(run) leaves, on every path and thread
    // count. `sums` holds 3 * BlockCount() blocks: the Y blocks, then Cr, then Cb,
    // each in grid order like Blocks(plane). Neither reads nor writes anything else.
    void ForwardSums(FloatBlock* sums, const CodecExecution::Settings& execution);
    void QuantiseSums(const FloatBlock* sums, const Run& run);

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
    // What QuantiseSums(sums, run) then Decompress(run) write into the blocks of
    // `range`, each block quantised from its sums on the stack and inverted at once,
    // written into `target` (the codec's pixels, or other pixels of the same size): the
    // same pixels there, while the coefficient storage (never touched, so never
    // supplied by the system) and every pixel outside the range stay as they were.
    void DecompressFromSums(const FloatBlock* sums, const Run& run, const BlockRange& range, const PixelBuffer& target,
                            const BlockListener* listener = nullptr);

    // For a coder of the quantised coefficients, band by band on the caller's threads
    // (each call runs on the calling thread, with the kernels of `run`'s path):
    // QuantisedRows writes what Compress(run) leaves in block rows [rowBegin, rowEnd)
    // as whole numbers into `out`, block after block in grid order, each block's Y, Cr
    // and Cb coefficients (64 each, index 8u + v); DecompressRows writes into those
    // block rows of `target` (pixels of the codec's size) what Decompress(run) makes
    // of such coefficients. Neither touches the coefficient storage. The scale is not
    // 0, and every value then fits: |coefficient| <= kLargestQuantised. The largest
    // the arithmetic gives is Y's DC at quality 99 (scale 0.02): a block of pure green,
    // every level-shifted Y sample -281, sums to 0.707^2 / 4 * 64 * 281 and quantises
    // to 7023 at a step of 16 * 0.02; every AC coefficient and every chroma one stays
    // below that, and the difference of two DCs below 14 046.
    static constexpr std::int32_t kLargestQuantised = 16383;
    void QuantisedRows(const Run& run, std::int32_t rowBegin, std::int32_t rowEnd, std::int16_t* out) const;
    void DecompressRows(const std::int16_t* coefficients, const Run& run, std::int32_t rowBegin, std::int32_t rowEnd,
                        const PixelBuffer& target) const;

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::int32_t BlockRows() const { return m_blockRows; }
    std::int32_t BlockCols() const { return m_blockCols; }
    std::size_t BlockCount() const {
        return static_cast<std::size_t>(m_blockRows) * static_cast<std::size_t>(m_blockCols);
    }
    // The pixels the codec was built over.
    const PixelBuffer& Pixels() const { return m_pixels; }
    // The scale of the latest pass (1.0 before any).
    float Scale() const { return m_scale; }
    // Coefficient blocks of plane 0 (Y), 1 (Cr) or 2 (Cb), block (i, j) at index
    // i * BlockCols() + j.
    const FloatBlock* Blocks(int plane) const { return plane == 0 ? m_yBlocks : plane == 1 ? m_crBlocks : m_cbBlocks; }

private:
    std::int32_t m_height;
    std::int32_t m_width;
    std::int32_t m_blockRows;
    std::int32_t m_blockCols;
    PixelBuffer m_pixels;
    // The quantiser scale of the pass under way (and after it, of the latest pass).
    float m_scale = 1.0f;

    // Coefficient blocks of the three planes, block (i, j) at index i * m_blockCols + j.
    FloatBlock* m_yBlocks;
    FloatBlock* m_crBlocks;
    FloatBlock* m_cbBlocks;

    // How the pass under way runs. A path the processor lacks runs the scalar kernels.
    CodecExecution::SimdPath m_simd = CodecExecution::SimdPath::Plain;
    int m_threads = 1;

    // Takes a pass's settings.
    void Take(const Run& run);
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
    // Dequantisation of `coefficients` in place, inverse and write-back of block (i, j)
    // into `pixels`.
    void InvertBlock(const BlockKernels& kernels, const BlockKernelTables& tables, const BlockPassConstants& pc,
                     std::int32_t i, std::int32_t j, float* const coefficients[3], const PixelBuffer& pixels) const;

    // The forward pass into the given blocks: quantised at m_scale, or only summed.
    void Forward(bool sumsOnly, FloatBlock* yOut, FloatBlock* crOut, FloatBlock* cbOut) const;

    struct FreeDeleter {
        void operator()(FloatBlock* p) const;
    };
    std::unique_ptr<FloatBlock[], FreeDeleter> m_storage;
};
