#pragma once

#include <cstddef>
#include <memory>

#include "codec/block/FloatBlock.h"
#include "core/PixelBuffer.h"
#include "lab/QuantisedCounts.h"

// A picture's block-codec forward sums (CBlockCodec::ForwardSums), made once for tools
// that code one picture at many scales (CBlockCodec::DecompressFromSums), with the
// largest magnitude at each plane and position that QuantisedCounts sizes its bins
// from. 12 bytes per pixel.
class BlockSums {
public:
    // Throws std::bad_alloc when the sums cannot be had.
    BlockSums(const PixelBuffer& picture, int threads);

    // 3 * Blocks() blocks: the Y blocks, then Cr, then Cb, each in grid order.
    const FloatBlock* Sums() const { return m_sums.get(); }
    std::size_t Blocks() const { return m_blocks; }
    const QuantisedCounts::Magnitudes& Largest() const { return m_largest; }

private:
    std::size_t m_blocks = 0;
    std::unique_ptr<FloatBlock[]> m_sums;
    QuantisedCounts::Magnitudes m_largest{};
};
