#pragma once

#include <cstddef>
#include <cstdint>

#include "lab/Histograms.h"

// The quantised coefficients of a block step's live result, counted as its pieces are
// coded (QuantisedCounts). The pieces' blocks are the whole picture's blocks, each once,
// and the counts are whole numbers, so the sums give the lab core's whole-picture
// histograms and the same rate estimate, without a pass of their own.
class BlockRateTally {
public:
    BlockRateTally();

    // Counts of `blocks` quantised blocks.
    void Add(const Histograms& counts, std::size_t blocks);
    // The step is at scale 0: its coefficients are not quantised, so it has no estimate.
    void SetUnquantised() { m_quantised = false; }

    // False once the step was found to be at scale 0.
    bool Quantised() const { return m_quantised; }
    const Histograms& Counts() const { return m_counts; }
    std::size_t Blocks() const { return m_blocks; }

private:
    Histograms m_counts;
    std::size_t m_blocks = 0;
    bool m_quantised = true;
};
