#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "codec/block/BlockQuantiser.h"
#include "codec/block/CBlockCodec.h"
#include "lab/Histograms.h"

// The block codec's quantised coefficients counted as CBlockCodec::DecompressFromSums
// codes them, on whatever threads it runs: histogram 64 * plane + position, as
// RateEstimate::BlockHistograms counts them from a codec's coefficient storage, without
// a pass of its own. Every thread counts into dense bins of its own, sized up front
// from the largest value each histogram can hold at the scale, and Take() adds them up;
// counts are whole numbers, so the threads' shares never change the result.
class QuantisedCounts {
public:
    // The largest |sum| at each plane and position (64 * plane + position) of a
    // picture's forward sums (ForwardSums' layout, `blocks` blocks per plane).
    using Magnitudes = std::array<float, 3 * 64>;
    static Magnitudes LargestSums(const FloatBlock* sums, std::size_t blocks, int threads);

    // Counts at `scale` (not 0) of blocks whose sums lie within `largest`.
    QuantisedCounts(const Magnitudes& largest, float scale);
    QuantisedCounts(const QuantisedCounts&) = delete;
    QuantisedCounts& operator=(const QuantisedCounts&) = delete;

    // To hand to DecompressFromSums; valid while this object lives.
    const CBlockCodec::BlockListener* Listener() { return &m_listener; }
    // Counts the blocks of `range` of a picture's sums (a grid `cols` blocks wide) on
    // the calling thread, as if they were heard: for blocks coded some other way.
    void CountBlocks(const FloatBlock* sums, std::size_t blocks, std::int32_t cols,
                     const CBlockCodec::BlockRange& range);

    // The blocks heard so far and their histograms.
    std::size_t Blocks() const;
    Histograms Take() const;

private:
    // A thread's counts. Zeros, most of the coefficients, are not counted one by one:
    // each histogram's zeros are the blocks heard less its other values.
    struct Part {
        std::vector<std::uint32_t> bins;
        std::vector<std::uint32_t> nonzero;  // per histogram
        std::size_t blocks = 0;
    };
    static void Heard(void* context, const float* const coefficients[3]);
    Part& PartOfThisThread();
    void Count(Part& part, const float* const coefficients[3]) const;

    std::uint64_t m_serial;  // tells this object's parts from an earlier one's
    BlockQuantiser m_quantiser;
    std::vector<std::int32_t> m_low;    // per histogram: -largest value
    std::vector<std::size_t> m_offset;  // per histogram: its first bin, then the total
    CBlockCodec::BlockListener m_listener;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<Part>> m_parts;
};
