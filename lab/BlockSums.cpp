#include "lab/BlockSums.h"

#include "codec/block/CBlockCodec.h"

BlockSums::BlockSums(const PixelBuffer& picture, int threads) {
    // A codec of its own only to read the picture: its coefficient storage is never
    // touched, so never supplied by the system.
    CBlockCodec reader(picture);
    m_blocks = reader.BlockCount();
    m_sums.reset(new FloatBlock[m_blocks * 3]);
    reader.ForwardSums(m_sums.get(), {CodecExecution::SimdFromEnvironment(), threads});
    m_largest = QuantisedCounts::LargestSums(m_sums.get(), m_blocks, threads);
}
