/*
 * Counts the values of decomposed wavelet planes once, then answers rate estimates at different
 * thresholds from the counts alone. One table holds every value by band and plane; the other holds
 * only those the codec's reset may take, split further by |s|. OfPlanes and OfPicture have a codec
 * of their own decompose, and the constructor fills both tables from its planes. Counts then plays
 * the reset on a copy of a histogram, and At and BandBits sum the entropies.
 */
#include "lab/WaveletRates.h"

#include <algorithm>
#include <cstring>

#include "codec/wavelet/CWaveletCodec.h"
#include "core/CodecExecution.h"
#include "lab/Entropy.h"
#include "lab/WaveletBands.h"

namespace {

struct Source {
    const std::int32_t* const* planes;
    std::int32_t width;
    std::int32_t height;
    std::int32_t levels;
};

int Threads(int threads) { return threads > 0 ? threads : CodecExecution::ThreadsFromEnvironment(); }

// Rows [first, end) of slice s of n.
void SliceRows(const Source& src, int s, int n, std::int32_t* first, std::int32_t* end) {
    *first = static_cast<std::int32_t>(std::int64_t{src.height} * s / n);
    *end = static_cast<std::int32_t>(std::int64_t{src.height} * (s + 1) / n);
}

// The columns where a row's band can change: each level's region width and the width
// of its low half (WaveletBands), and where the codec's low band ends (j * 2^levels <
// width). Between two of them every row's band is one.
std::vector<std::int32_t> ColumnBreaks(const Source& src) {
    // Width 10 with 2 levels gives 0, 3, 5 and 10: in row 0 of a 10 x 10 picture, columns 0 to 2
    // are low band, 3 and 4 are HL of level 1, and 5 to 9 are HL of level 0.
    std::vector<std::int32_t> breaks{0, src.width};
    for (std::int32_t l = 0; l < src.levels && l < 31; ++l) {
        const std::int32_t w = src.width >> l;
        // Both widths are needed when a region is odd: width 5 has a low half of 3 but a next
        // region of 2, so column 2 stands between them.
        breaks.push_back(w);
        breaks.push_back((w + 1) / 2);
    }
    if (src.levels >= 0 && src.levels < 31) {
        const std::int64_t d = std::int64_t{1} << src.levels;
        breaks.push_back(static_cast<std::int32_t>((src.width + d - 1) / d));
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    while (!breaks.empty() && breaks.back() > src.width) breaks.pop_back();
    return breaks;
}

// The ranges row segment by row segment, so that each inner loop runs over one band's
// contiguous values of one plane.
Histograms AllValues(const Source& src, const WaveletBands& bands, int threads) {
    const std::vector<std::int32_t> breaks = ColumnBreaks(src);
    auto segments = [&](int s, int n, auto each) {
        std::int32_t first;
        std::int32_t end;
        SliceRows(src, s, n, &first, &end);
        for (std::int32_t i = first; i < end; ++i) {
            const std::size_t row = static_cast<std::size_t>(i) * src.width;
            for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
                // The segment's first column speaks for all of it, so Band is looked up once per
                // segment instead of once per value.
                const int band = bands.Band(i, breaks[b]);
                for (int k = 0; k < 3; ++k)
                    each(3 * band + k, src.planes[k] + row + breaks[b], breaks[b + 1] - breaks[b]);
            }
        }
    };
    auto ranges = [&](int s, int n, std::int32_t* lo, std::int32_t* hi) {
        segments(s, n, [lo, hi](int h, const std::int32_t* v, std::int32_t count) {
            std::int32_t low = lo[h];
            std::int32_t high = hi[h];
            for (std::int32_t j = 0; j < count; ++j) {
                low = v[j] < low ? v[j] : low;
                high = v[j] > high ? v[j] : high;
            }
            lo[h] = low;
            hi[h] = high;
        });
    };
    auto scan = [&](int s, int n, auto add) {
        segments(s, n, [&add](int h, const std::int32_t* v, std::int32_t count) {
            for (std::int32_t j = 0; j < count; ++j) add(h, v[j]);
        });
    };
    return Histograms(3 * WaveletBands::Count(src.levels), threads, ranges, scan);
}

// The values of the positions the reset may take: outside the codec's low band
// (i * 2^levels < H and j * 2^levels < W), with a summed offset |s| below `candidates`.
Histograms Candidates(const Source& src, const WaveletBands& bands, int candidates, int threads) {
    // With levels 0, d is 1 and every position counts as low, so there are no candidates; d = 0
    // turns the low band test off.
    const std::int64_t d = src.levels >= 0 && src.levels < 62 ? (std::int64_t{1} << src.levels) : 0;
    const int count = WaveletBands::Count(src.levels);
    return Histograms(candidates * 3 * count, threads, [&](int s, int n, auto add) {
        std::int32_t first;
        std::int32_t end;
        SliceRows(src, s, n, &first, &end);
        for (std::int32_t i = first; i < end; ++i) {
            const std::size_t row = static_cast<std::size_t>(i) * src.width;
            const bool lowRow = d != 0 && static_cast<std::int64_t>(i) * d < src.height;
            for (std::int32_t j = 0; j < src.width; ++j) {
                // The codec's low band differs from that of WaveletBands. In a 5 x 5 picture with
                // 2 levels, row 0 column 1 is HL of level 1 but kept by the codec (4 < 5), while
                // column 2 is numbered as low band yet open to the reset (8 >= 5).
                if (lowRow && static_cast<std::int64_t>(j) * d < src.width) continue;
                // 384 is 3 * 128. Values 130, 127 and 129 give 2; opposite offsets cancel, so 140,
                // 116 and 128 give 0. The first operand makes the whole sum 64-bit.
                const std::int64_t sum =
                    std::int64_t{src.planes[0][row + j]} + src.planes[1][row + j] + src.planes[2][row + j] - 384;
                const std::int64_t a = sum < 0 ? -sum : sum;
                if (a >= candidates) continue;
                const int band = bands.Band(i, j);
                // All three planes go under the same |s|, as the reset moves them together. With 4
                // levels (13 bands), |s| = 2, band 1, plane 2 is histogram (2 * 13 + 1) * 3 + 2 =
                // 83; Counts must use the same layout.
                for (int k = 0; k < 3; ++k) add((static_cast<int>(a) * count + band) * 3 + k, src.planes[k][row + j]);
            }
        }
    });
}

}  // namespace

// The planes must not change between the two passes, because Counts subtracts the second table
// from the first.
WaveletRates::WaveletRates(const std::int32_t* const planes[3], std::int32_t width, std::int32_t height,
                           std::int32_t levels, int threads)
    : m_width(width), m_height(height), m_bands(WaveletBands::Count(levels)),
      m_all(AllValues(Source{planes, width, height, levels}, WaveletBands(width, height, levels), Threads(threads))),
      m_candidates(Candidates(Source{planes, width, height, levels}, WaveletBands(width, height, levels), kCandidates,
                              Threads(threads))) {}

std::vector<std::uint64_t> WaveletRates::Counts(int band, int plane, float threshold, std::size_t* at128) const {
    const int h = 3 * band + plane;
    // A copy, so thresholds can be asked for in any order. Bin i counts the value low + i.
    std::vector<std::uint64_t> counts = m_all.Bins(h);
    const std::int32_t low = m_all.Low(h);
    std::uint64_t reset = 0;
    // |s| < threshold, compared as the codec compares it, in double.
    for (int a = 0; a < kCandidates && static_cast<double>(a) < static_cast<double>(threshold); ++a) {
        const int c = (a * m_bands + band) * 3 + plane;
        const std::vector<std::uint64_t>& moved = m_candidates.Bins(c);
        for (std::size_t i = 0; i < moved.size(); ++i) {
            // Rebases a candidate bin to the full histogram: with Low(c) 120 and low 100, bin 5 is
            // value 125 and goes to bin 25. That bin exists and holds enough, as each candidate
            // was counted in m_all too.
            counts[static_cast<std::size_t>(std::int64_t{m_candidates.Low(c)} + static_cast<std::int64_t>(i) - low)] -=
                moved[i];
            reset += moved[i];
        }
    }
    const std::int64_t i128 = 128 - std::int64_t{low};
    if (i128 >= 0 && i128 < static_cast<std::int64_t>(counts.size())) {
        *at128 = static_cast<std::size_t>(i128);
        counts[*at128] += reset;
    } else {
        *at128 = counts.size();
        // 128 lies outside the counted range, so it gets a bin past the end, which breaks the
        // value order; callers must find it through *at128. The band's total stays the same either
        // way.
        counts.push_back(reset);
    }
    return counts;
}

namespace {

// The tables of a codec's planes after its own `levels`-level decomposition of them.
WaveletRates OfDecomposed(CWaveletCodec& codec, std::int32_t levels, int threads) {
    codec.Decompose(levels, Threads(threads));
    return WaveletRates(codec.Planes(), codec.Width(), codec.Height(), levels, threads);
}

}  // namespace

WaveletRates WaveletRates::OfPlanes(const PixelBuffer& pixels, const std::int32_t* const planes[3], std::int32_t levels,
                                    int threads) {
    CWaveletCodec copy(pixels, CodecExecution::SimdPath::Plain, Threads(threads));
    const std::size_t samples = static_cast<std::size_t>(copy.Width()) * static_cast<std::size_t>(copy.Height());
    // Replaces the planes made from `pixels`; each of `planes` must hold width * height values in
    // the codec's layout.
    for (int k = 0; k < 3; ++k) std::memcpy(copy.Planes()[k], planes[k], samples * sizeof(std::int32_t));
    return OfDecomposed(copy, levels, threads);
}

WaveletRates WaveletRates::OfPicture(const PixelBuffer& pixels, std::int32_t levels, int threads) {
    CWaveletCodec fresh(pixels, CodecExecution::SimdPath::Plain, Threads(threads));
    return OfDecomposed(fresh, levels, threads);
}

Rate WaveletRates::At(float threshold) const {
    double bits = 0.0;
    std::uint64_t details = 0;
    std::uint64_t zeros = 0;
    for (int band = 0; band < m_bands; ++band) {
        for (int k = 0; k < 3; ++k) {
            std::size_t at128 = 0;
            const std::vector<std::uint64_t> counts = Counts(band, k, threshold, &at128);
            bits += Entropy::Bits(counts);
            if (band != WaveletBands::kLow) {
                // The reset moves counts within a band, so this total is the same at every
                // threshold.
                for (std::uint64_t c : counts) details += c;
                zeros += counts[at128];
            }
        }
    }
    Rate rate;
    rate.available = true;
    rate.bits = bits;
    // Bits of all three planes per pixel, not per sample: 131072 bits over 512 x 512 give 0.5.
    rate.bpp = bits / (static_cast<double>(m_width) * static_cast<double>(m_height));
    rate.zeroFraction = details == 0 ? 0.0 : static_cast<double>(zeros) / static_cast<double>(details);
    return rate;
}

std::vector<double> WaveletRates::BandBits(float threshold) const {
    std::vector<double> bits(static_cast<std::size_t>(m_bands), 0.0);
    for (int band = 0; band < m_bands; ++band) {
        for (int k = 0; k < 3; ++k) {
            std::size_t at128 = 0;
            bits[static_cast<std::size_t>(band)] += Entropy::Bits(Counts(band, k, threshold, &at128));
        }
    }
    return bits;
}
