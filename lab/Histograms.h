#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/CWorkerPool.h"

// A fixed number of histograms of 32-bit integers, counted densely between each one's
// smallest and largest value. Filled in two passes over the same values, split into
// slices that run on the worker threads: the first finds the ranges, the second counts
// into per-slice bins that are then added up. The counts are whole numbers, so the
// split never changes them.
class Histograms {
public:
    // `scan(slice, slices, add)` must call add(h, value) for every value of histogram h
    // that slice `slice` of `slices` holds; it is called twice per slice.
    template <class Scan>
    Histograms(int count, int threads, Scan&& scan)
        : Histograms(
              count, threads,
              [&scan](int slice, int slices, std::int32_t* lo, std::int32_t* hi) {
                  scan(slice, slices, [lo, hi](int h, std::int32_t v) {
                      lo[h] = std::min(lo[h], v);
                      hi[h] = std::max(hi[h], v);
                  });
              },
              scan) {}

    // The same with the first pass given on its own, for callers that find the ranges
    // faster than value by value: `ranges(slice, slices, lo, hi)` must lower lo[h] to
    // the smallest and raise hi[h] to the largest value of histogram h in that slice
    // (arrays of `count`, each set to an empty range before).
    template <class Ranges, class Scan>
    Histograms(int count, int threads, Ranges&& ranges, Scan&& scan) : m_low(count), m_bins(count) {
        const int slices = threads < 1 ? 1 : threads;
        constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();
        std::vector<std::vector<std::int32_t>> lows(slices, std::vector<std::int32_t>(count, kNone));
        std::vector<std::vector<std::int32_t>> highs(
            slices, std::vector<std::int32_t>(count, std::numeric_limits<std::int32_t>::min()));
        CWorkerPool::For(slices, slices,
                         [&](std::int64_t s) { ranges(static_cast<int>(s), slices, lows[s].data(), highs[s].data()); });
        std::vector<std::size_t> offset(count + 1, 0);
        for (int h = 0; h < count; ++h) {
            std::int32_t lo = kNone;
            std::int32_t hi = std::numeric_limits<std::int32_t>::min();
            for (int s = 0; s < slices; ++s) {
                lo = std::min(lo, lows[s][h]);
                hi = std::max(hi, highs[s][h]);
            }
            m_low[h] = lo;
            const std::size_t width = lo <= hi ? static_cast<std::size_t>(std::int64_t{hi} - lo + 1) : 0;
            offset[h + 1] = offset[h] + width;
        }
        std::vector<std::vector<std::uint64_t>> parts(slices);
        CWorkerPool::For(slices, slices, [&](std::int64_t s) {
            std::vector<std::uint64_t>& bins = parts[s];
            bins.assign(offset[count], 0);
            std::uint64_t* base = bins.data();
            const std::int32_t* low = m_low.data();
            const std::size_t* at = offset.data();
            scan(static_cast<int>(s), slices, [base, low, at](int h, std::int32_t v) {
                ++base[at[h] + static_cast<std::size_t>(std::int64_t{v} - low[h])];
            });
        });
        for (int h = 0; h < count; ++h) {
            m_bins[h].assign(offset[h + 1] - offset[h], 0);
            for (int s = 0; s < slices; ++s) {
                for (std::size_t i = 0; i < m_bins[h].size(); ++i) m_bins[h][i] += parts[s][offset[h] + i];
            }
        }
    }

    // `count` empty histograms, to be filled by Add.
    explicit Histograms(int count) : m_low(count, 0), m_bins(count) {}

    // Histograms counted elsewhere: bins[h][i] counts the value low[h] + i.
    Histograms(std::vector<std::int32_t> low, std::vector<std::vector<std::uint64_t>> bins)
        : m_low(std::move(low)), m_bins(std::move(bins)) {}

    // Adds the counts of `other` (the same number of histograms), each range widened to
    // hold both: the counts of values split over several passes, the same bins one pass
    // over all of them gives (the lows may differ where a range holds no value at its
    // ends, which no sum over the bins sees).
    void Add(const Histograms& other) {
        for (std::size_t h = 0; h < m_bins.size(); ++h) {
            const std::vector<std::uint64_t>& more = other.m_bins[h];
            if (more.empty()) continue;
            std::vector<std::uint64_t>& bins = m_bins[h];
            if (bins.empty()) {
                bins = more;
                m_low[h] = other.m_low[h];
                continue;
            }
            const std::int64_t low = std::min<std::int64_t>(m_low[h], other.m_low[h]);
            const std::int64_t end = std::max<std::int64_t>(m_low[h] + static_cast<std::int64_t>(bins.size()),
                                                            other.m_low[h] + static_cast<std::int64_t>(more.size()));
            if (low < m_low[h] || end > m_low[h] + static_cast<std::int64_t>(bins.size())) {
                std::vector<std::uint64_t> wider(static_cast<std::size_t>(end - low), 0);
                std::copy(bins.begin(), bins.end(), wider.begin() + (m_low[h] - low));
                bins = std::move(wider);
                m_low[h] = static_cast<std::int32_t>(low);
            }
            const std::size_t at = static_cast<std::size_t>(other.m_low[h] - low);
            for (std::size_t i = 0; i < more.size(); ++i) bins[at + i] += more[i];
        }
    }

    int Count() const { return static_cast<int>(m_bins.size()); }
    // Histogram h: bin i counts the value Low(h) + i.
    const std::vector<std::uint64_t>& Bins(int h) const { return m_bins[h]; }
    std::int32_t Low(int h) const { return m_low[h]; }
    // How often histogram h holds `value`.
    std::uint64_t CountOf(int h, std::int32_t value) const {
        const std::int64_t i = std::int64_t{value} - m_low[h];
        return i >= 0 && i < static_cast<std::int64_t>(m_bins[h].size()) ? m_bins[h][static_cast<std::size_t>(i)] : 0;
    }

private:
    std::vector<std::int32_t> m_low;
    std::vector<std::vector<std::uint64_t>> m_bins;
};
