#include "lab/QuantisedCounts.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/CWorkerPool.h"

namespace {

std::atomic<std::uint64_t> g_serial{0};

// The parts this thread counted into lately, by their object's serial: a few, so that
// passes of two objects taking turns on the shared pool threads (the window's live
// result and a sweep) do not give each pass a new part.
struct RecentPart {
    std::uint64_t serial = 0;
    void* part = nullptr;
};
constexpr int kRecent = 4;
thread_local RecentPart t_recent[kRecent];
thread_local int t_next = 0;

}  // namespace

QuantisedCounts::Magnitudes QuantisedCounts::LargestSums(const FloatBlock* sums, std::size_t blocks, int threads) {
    const int slices = threads < 1 ? 1 : threads;
    std::vector<Magnitudes> parts(static_cast<std::size_t>(slices));
    CWorkerPool::For(slices, slices, [&](std::int64_t s) {
        Magnitudes& m = parts[static_cast<std::size_t>(s)];
        m.fill(0.0f);
        const std::size_t first = blocks * static_cast<std::size_t>(s) / static_cast<std::size_t>(slices);
        const std::size_t end = blocks * static_cast<std::size_t>(s + 1) / static_cast<std::size_t>(slices);
        for (int p = 0; p < 3; ++p) {
            float* largest = m.data() + 64 * p;
            for (std::size_t b = first; b < end; ++b) {
                const float* sum = sums[p * blocks + b].m_data;
                for (int k = 0; k < 64; ++k) largest[k] = std::max(largest[k], std::fabs(sum[k]));
            }
        }
    });
    Magnitudes all{};
    for (const Magnitudes& m : parts)
        for (std::size_t h = 0; h < all.size(); ++h) all[h] = std::max(all[h], m[h]);
    return all;
}

// Every step of the quantisation (the product with a positive factor, the roundings to
// float and to a whole number with halves away from zero) is monotone and gives -x for
// -x, so no sum of magnitude up to M quantises to more than M's own quantised value in
// magnitude: that value bounds each histogram's bins on both sides.
QuantisedCounts::QuantisedCounts(const Magnitudes& largest, float scale)
    : m_serial(++g_serial), m_quantiser(scale), m_low(3 * 64), m_offset(3 * 64 + 1, 0), m_listener{&Heard, this} {
    for (int p = 0; p < 3; ++p) {
        alignas(64) float bound[64];
        m_quantiser.Quantise(largest.data() + 64 * p, p, bound);
        for (int k = 0; k < 64; ++k) {
            const int h = 64 * p + k;
            const auto b = static_cast<std::int32_t>(bound[k]);
            m_low[h] = -b;
            m_offset[h + 1] = m_offset[h] + 2 * static_cast<std::size_t>(b) + 1;
        }
    }
}

void QuantisedCounts::Heard(void* context, const float* const coefficients[3]) {
    auto* self = static_cast<QuantisedCounts*>(context);
    self->Count(self->PartOfThisThread(), coefficients);
}

QuantisedCounts::Part& QuantisedCounts::PartOfThisThread() {
    for (const RecentPart& recent : t_recent)
        if (recent.serial == m_serial) return *static_cast<Part*>(recent.part);
    auto part = std::make_unique<Part>();
    part->bins.assign(m_offset.back(), 0);
    part->nonzero.assign(m_low.size(), 0);
    Part* raw = part.get();
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_parts.push_back(std::move(part));
    }
    t_recent[t_next] = RecentPart{m_serial, raw};
    t_next = (t_next + 1) % kRecent;
    return *raw;
}

void QuantisedCounts::Count(Part& part, const float* const coefficients[3]) const {
    std::uint32_t* bins = part.bins.data();
    std::uint32_t* nonzero = part.nonzero.data();
    for (int p = 0; p < 3; ++p) {
        const float* c = coefficients[p];
        std::uint64_t mask = 0;
        for (int k = 0; k < 64; ++k) mask |= static_cast<std::uint64_t>(c[k] != 0.0f) << k;
        for (; mask != 0; mask &= mask - 1) {
            const int h = 64 * p + __builtin_ctzll(mask);
            const auto v = static_cast<std::int32_t>(c[h - 64 * p]);
            ++bins[m_offset[h] + static_cast<std::size_t>(v - m_low[h])];
            ++nonzero[h];
        }
    }
    ++part.blocks;
}

void QuantisedCounts::CountBlocks(const FloatBlock* sums, std::size_t blocks, std::int32_t cols,
                                  const CBlockCodec::BlockRange& range) {
    Part& part = PartOfThisThread();
    alignas(64) FloatBlock q[3];
    const float* coefficients[3] = {q[0].m_data, q[1].m_data, q[2].m_data};
    for (std::int32_t i = range.rowBegin; i < range.rowEnd; ++i) {
        for (std::int32_t j = range.colBegin; j < range.colEnd; ++j) {
            const std::size_t b = static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) + j;
            for (int p = 0; p < 3; ++p) m_quantiser.Quantise(sums[p * blocks + b].m_data, p, q[p].m_data);
            Count(part, coefficients);
        }
    }
}

std::size_t QuantisedCounts::Blocks() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    std::size_t blocks = 0;
    for (const auto& part : m_parts) blocks += part->blocks;
    return blocks;
}

Histograms QuantisedCounts::Take() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    const std::size_t count = m_low.size();
    std::vector<std::vector<std::uint64_t>> bins(count);
    std::size_t blocks = 0;
    for (const auto& part : m_parts) blocks += part->blocks;
    for (std::size_t h = 0; h < count; ++h) {
        bins[h].assign(m_offset[h + 1] - m_offset[h], 0);
        std::uint64_t nonzero = 0;
        for (const auto& part : m_parts) {
            for (std::size_t i = 0; i < bins[h].size(); ++i) bins[h][i] += part->bins[m_offset[h] + i];
            nonzero += part->nonzero[h];
        }
        bins[h][static_cast<std::size_t>(-m_low[h])] += blocks - nonzero;  // the zeros
    }
    return Histograms(m_low, std::move(bins));
}
