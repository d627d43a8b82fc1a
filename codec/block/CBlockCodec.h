#pragma once

#include <cstdint>
#include <memory>

#include "codec/PixelBuffer.h"
#include "codec/block/FloatBlock.h"

// The block cosine-transform codec. It borrows the picture's pixels, cuts them into
// 8 x 8 blocks, and for each block of its Y, Cr and Cb planes keeps 64 quantised
// coefficients. Compress() reads the pixels into coefficients; Decompress() turns
// the coefficients back into pixels, in place.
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
    // Dequantisation at m_scale, inverse transform and write-back of every block.
    void Decompress();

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

    std::size_t BlockCount() const {
        return static_cast<std::size_t>(m_blockRows) * static_cast<std::size_t>(m_blockCols);
    }

private:
    struct FreeDeleter {
        void operator()(FloatBlock* p) const;
    };
    std::unique_ptr<FloatBlock[], FreeDeleter> m_storage;
};
