/*
 * Adds up the counts and block numbers of a step's pieces.
 */
#include "lab/session/BlockRateTally.h"

BlockRateTally::BlockRateTally() : m_counts(3 * 64) {}

void BlockRateTally::Add(const Histograms& counts, std::size_t blocks) {
    m_counts.Add(counts);
    m_blocks += blocks;
}
