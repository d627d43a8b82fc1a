#pragma once

#include <cstddef>
#include <cstdint>

#include "lab/Histograms.h"

class CBlockCodec;

// The quantised coefficients of a block step counted piece by piece, as the live result
// codes the picture in pieces: each piece's codec is added between its Compress and
// Decompress. The pieces' blocks are the whole picture's blocks, each once, and the
// counts are whole numbers, so the sums give the lab core's whole-picture histograms
// and the same rate estimate, without a second forward pass.
class BlockRateTally {
public:
    BlockRateTally();

    // `codec` after Compress, before Decompress.
    void Add(const CBlockCodec& codec, int threads);
    // Counts taken elsewhere of `blocks` blocks (QuantisedCounts); the tally must not be
    // at scale 0.
    void Add(const Histograms& counts, std::size_t blocks);

    // False once a piece was coded at scale 0 (no quantised coefficients).
    bool Quantised() const { return m_quantised; }
    const Histograms& Counts() const { return m_counts; }
    std::size_t Blocks() const { return m_blocks; }

private:
    Histograms m_counts;
    std::size_t m_blocks = 0;
    bool m_quantised = true;
};
