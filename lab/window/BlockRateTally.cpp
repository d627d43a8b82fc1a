/*
 * Sums quantised-coefficient histograms and block counts over a picture's pieces.
 */
#include "lab/window/BlockRateTally.h"

#include "codec/block/CBlockCodec.h"
#include "lab/RateEstimate.h"

BlockRateTally::BlockRateTally() : m_counts(3 * 64) {}

void BlockRateTally::Add(const CBlockCodec& codec, int threads) {
    // The flag stays down: one scale-0 piece makes every later codec Add a no-op.
    if (codec.m_scale == 0.0f) m_quantised = false;
    if (!m_quantised) return;
    m_counts.Add(RateEstimate::BlockHistograms(codec, threads));
    m_blocks += codec.BlockCount();
}

void BlockRateTally::Add(const Histograms& counts, std::size_t blocks) {
    m_counts.Add(counts);
    m_blocks += blocks;
}
