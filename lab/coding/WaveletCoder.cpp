#include "lab/coding/WaveletCoder.h"

#include <algorithm>
#include <array>
#include <memory>

#include "codec/wavelet/WaveletTiles.h"
#include "lab/coding/ArithmeticDecoder.h"
#include "lab/coding/ArithmeticEncoder.h"
#include "lab/coding/BitContext.h"

namespace {

constexpr int kLevels = WaveletTiles::kLevels;
constexpr int kTile = 1 << kLevels;

// Classes: 4 * level + kind (0 a low sample left unpaired, 1 HL, 2 LH, 3 HH), then
// the low band.
constexpr int kLowClass = 4 * kLevels;
constexpr int kClasses = kLowClass + 1;

// Magnitudes: a unary part of kUnary decisions ("above i?"), then the rest by
// Exp-Golomb with at most kMaxPrefix prefix decisions. The largest magnitude coded is
// a low-band difference of two residuals, below 2 * 2 * (638 + 382) = 4080; the bound
// allows kUnary + 2^(kMaxPrefix + 1) - 2 = 4110, and decoded values are checked
// against the valid range before they are stored.
constexpr int kUnary = 16;
constexpr int kMaxPrefix = 11;
constexpr int kMagContexts = kUnary + kMaxPrefix + 1;
constexpr int kBuckets = 12;
// Significance: 0..4 coded neighbours not reset, times 3 states of the parent.
constexpr int kSigContexts = 15;

// Activity of a coded position, kept for its neighbours' contexts: the magnitude of
// green's value (or residual) in the low byte, that of the two differences from green
// in the high byte, each capped at 255; 0 exactly when the position was reset.
using Activity = std::uint16_t;
// Rows of activity kept: the tile row being coded and the one above it, which is as
// far up as any neighbour reaches (16 rows).
constexpr int kRingRows = 2 * kTile;
// Zero columns left of the picture, as far as the neighbour two steps left reaches.
constexpr int kMargin = 2 * kTile;

struct Contexts {
    BitContext sig[kClasses][kSigContexts];
    BitContext mag[kClasses][3][kBuckets][kMagContexts];
    BitContext sign[kClasses][3];
};

// The context bucket of an activity sum: roughly logarithmic.
constexpr std::array<std::uint8_t, 64> kBucketOf = [] {
    std::array<std::uint8_t, 64> table{};
    constexpr int kFirst[] = {0, 1, 2, 3, 5, 8, 12, 18, 27, 41};
    for (int s = 0; s < 64; ++s) {
        int b = 0;
        while (b + 1 < 10 && s >= kFirst[b + 1]) ++b;
        table[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(b);
    }
    return table;
}();

int Bucket(int s) { return s < 64 ? kBucketOf[static_cast<std::size_t>(s)] : (s < 100 ? 10 : 11); }

// One coordinate of an axis at the pass of level f: whether it is the odd (detail)
// member there, whether its layout index lies within the low band, and the coordinate
// of its parent (the same kind one level coarser; -1 for none).
struct Coordinate {
    std::int32_t at;
    std::int32_t parent;
    std::uint8_t high;
    std::uint8_t low;
};

Coordinate CoordinateAt(std::int32_t c, std::int32_t n, int f) {
    const int level = WaveletTiles::AxisLevel(c, n, kLevels);
    Coordinate result{c, -1, 0, 0};
    result.high = level == f && ((c >> f) & 1) != 0 ? 1 : 0;
    result.low = (static_cast<std::int64_t>(WaveletTiles::LayoutIndex(c, n, f)) << kLevels) < n ? 1 : 0;
    if (f + 1 < kLevels) {
        const std::int32_t block = (c >> (f + 2)) << (f + 2);
        if (level > f) {
            result.parent = block;  // a low member: its parent is low one level up too
        } else if (result.high != 0) {
            const std::int32_t p = block + (std::int32_t{1} << (f + 1));
            if (p < n && WaveletTiles::AxisLevel(p, n, kLevels) == f + 1) result.parent = p;
        }
    }
    return result;
}

// Where each position of the band is coded. Pass f of a tile row visits its positions
// of level f = min(row level, column level): rows of level f with every column of
// level >= f, rows of a deeper level with the columns of level f alone. Every neighbour
// a context reads (left, two left, above, above-left at the pass's step 2^(f+1), the
// parent) is of level >= f on both axes and earlier in the order, so it is coded
// before; the parent lies in the same tile row.
struct Layout {
    Layout(const WaveletCoder::Band& band) {
        for (int f = 0; f < kLevels; ++f) {
            for (std::int32_t x = 0; x < band.width; ++x) {
                const int level = WaveletTiles::AxisLevel(x, band.width, kLevels);
                if (level < f) continue;
                const Coordinate c = CoordinateAt(x, band.width, f);
                all[f].push_back(c);
                if (level == f) exact[f].push_back(c);
            }
        }
        for (std::int32_t y = band.rowBegin; y < band.rowEnd; ++y) {
            rowLevel.push_back(WaveletTiles::AxisLevel(y, band.height, kLevels));
            for (int f = 0; f < kLevels; ++f) rows[f].push_back(CoordinateAt(y, band.height, f));
        }
    }

    std::vector<Coordinate> all[kLevels];
    std::vector<Coordinate> exact[kLevels];
    std::vector<int> rowLevel;                 // by band row
    std::vector<Coordinate> rows[kLevels];     // by band row, at each pass
};

struct EncodeIo {
    static constexpr bool kDecode = false;
    explicit EncodeIo(std::vector<std::uint8_t>& out) : coder(out) {}
    int Bit(int bit, BitContext& context) {
        coder.Encode(bit, context);
        return bit;
    }
    std::uint32_t Equal(std::uint32_t bits, int count) {
        coder.EncodeEqual(bits, count);
        return bits;
    }
    ArithmeticEncoder coder;
    bool failed = false;
};

struct DecodeIo {
    static constexpr bool kDecode = true;
    DecodeIo(const std::uint8_t* data, std::size_t size) : coder(data, size) {}
    int Bit(int, BitContext& context) { return coder.Decode(context); }
    std::uint32_t Equal(std::uint32_t, int count) { return coder.DecodeEqual(count); }
    ArithmeticDecoder coder;
    bool failed = false;
};

// A magnitude m >= first (the decisions below `first` are known); -1 when a decoded
// prefix runs past its bound.
template <class Io>
int Magnitude(Io& io, int m, BitContext* context, int first) {
    for (int i = first; i < kUnary; ++i)
        if (io.Bit(m > i ? 1 : 0, context[i]) == 0) return i;
    // m - kUnary + 1 = 2^p + suffix, p prefix decisions of 1 then a 0.
    const auto n = static_cast<std::uint32_t>(m - kUnary + 1);
    int bits = 0;
    if constexpr (!Io::kDecode) bits = 31 - __builtin_clz(n);
    int p = 0;
    while (io.Bit(p < bits ? 1 : 0, context[kUnary + p]) != 0)
        if (++p > kMaxPrefix) return -1;
    const std::uint32_t suffix = io.Equal(n - (std::uint32_t{1} << p), p);
    return kUnary + static_cast<int>((std::uint32_t{1} << p) + suffix) - 1;
}

// A signed value through its magnitude and, when not 0, a sign.
template <class Io>
int Signed(Io& io, int v, BitContext* magnitude, BitContext& sign, int first) {
    const int m = Magnitude(io, v < 0 ? -v : v, magnitude, first);
    if (m < 0) {
        io.failed = true;
        return 0;
    }
    if (m == 0) return 0;
    return io.Bit(v < 0 ? 1 : 0, sign) != 0 ? -m : m;
}

int Median(int a, int b, int c) {
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    return c >= hi ? lo : (c <= lo ? hi : a + b - c);
}

Activity ActivityOf(int g, int b, int r) {
    const int ag = std::min(g < 0 ? -g : g, 255);
    const int ac = std::min((b < 0 ? -b : b) + (r < 0 ? -r : r), 255);
    return static_cast<Activity>(ag | (ac << 8));
}

// The coder proper, one routine for both directions: the encoder reads each value from
// the band and codes it, the decoder decodes it and writes it. Returns false when the
// decoder finds the stream damaged; `message` says how.
template <class Io>
bool CodeBand(Io& io, const WaveletCoder::Band& band, const char** message) {
    const Layout layout(band);
    auto contexts = std::make_unique<Contexts>();
    const std::size_t pitch = static_cast<std::size_t>(band.width) + kMargin;
    std::vector<Activity> ring(pitch * (kRingRows + 1), 0);
    const Activity* zero = ring.data() + pitch * kRingRows + kMargin;  // a row never written
    auto ringRow = [&](std::int32_t y) { return ring.data() + static_cast<std::size_t>(y & (kRingRows - 1)) * pitch + kMargin; };
    auto value = [&](int k, std::int32_t y, std::int32_t x) -> std::int16_t& {
        return band.planes[k][(y - band.rowBegin) * band.stride + x];
    };
    auto inRange = [](int v) { return v >= WaveletCoder::kMinValue && v <= WaveletCoder::kMaxValue; };

    for (std::int32_t y0 = band.rowBegin; y0 < band.rowEnd; y0 += kTile) {
        const std::int32_t y1 = std::min(band.rowEnd, y0 + kTile);
        for (int f = kLevels - 1; f >= 0; --f) {
            const std::int32_t s = std::int32_t{1} << (f + 1);
            for (std::int32_t y = y0; y < y1; y += s / 2) {
                const std::int32_t r = y - band.rowBegin;
                const int rowLevel = layout.rowLevel[static_cast<std::size_t>(r)];
                if (rowLevel < f) continue;
                const Coordinate& row = layout.rows[f][static_cast<std::size_t>(r)];
                const std::vector<Coordinate>& columns = rowLevel == f ? layout.all[f] : layout.exact[f];
                Activity* here = ringRow(y);
                const Activity* up = ringRow(y - s);
                const Activity* parent = row.parent >= 0 ? ringRow(row.parent) : zero;
                const int rowClass = 4 * f + 2 * row.high;
                for (const Coordinate& column : columns) {
                    const std::int32_t x = column.at;
                    const int left = here[x - s];
                    const int above = up[x];
                    const int aboveLeft = up[x - s];
                    const int leftLeft = here[x - 2 * s];
                    const int par = parent[column.parent];
                    const int greenSum = (left & 0xFF) + (above & 0xFF) + (((aboveLeft & 0xFF) + (leftLeft & 0xFF) + (par & 0xFF)) >> 1);
                    const int chromaSum = ((left >> 8) + (above >> 8) + ((par >> 8) >> 1)) >> 1;
                    int g = 0, b = 0, rd = 0;  // green, blue - green, red - green as coded
                    if constexpr (!Io::kDecode) {
                        g = value(1, y, x) - 128;
                        b = value(0, y, x) - 128 - g;
                        rd = value(2, y, x) - 128 - g;
                    }
                    if (row.low != 0 && column.low != 0) {
                        // The low band: each plane predicted from its coded neighbours.
                        int predict[3];
                        for (int k = 0; k < 3; ++k) {
                            const bool hasLeft = x >= s;
                            const bool hasAbove = y - s >= band.rowBegin;
                            const int a = hasLeft ? value(k, y, x - s) : 0;
                            const int c = hasAbove ? value(k, y - s, x) : 0;
                            predict[k] = hasLeft && hasAbove ? Median(a, c, value(k, y - s, x - s))
                                                             : (hasLeft ? a : (hasAbove ? c : 128));
                        }
                        if constexpr (!Io::kDecode) {
                            g = value(1, y, x) - predict[1];
                            b = value(0, y, x) - predict[0] - g;
                            rd = value(2, y, x) - predict[2] - g;
                        }
                        auto& mag = contexts->mag[kLowClass];
                        g = Signed(io, g, mag[0][Bucket(greenSum)], contexts->sign[kLowClass][0], 0);
                        b = Signed(io, b, mag[1][Bucket(chromaSum + ((g < 0 ? -g : g) >> 1))],
                                   contexts->sign[kLowClass][1], 0);
                        rd = Signed(io, rd, mag[2][Bucket(chromaSum + ((g < 0 ? -g : g) >> 1) + (b < 0 ? -b : b))],
                                    contexts->sign[kLowClass][2], 0);
                        here[x] = ActivityOf(g, b, rd);
                        if constexpr (Io::kDecode) {
                            const int v1 = predict[1] + g;
                            const int v0 = predict[0] + g + b;
                            const int v2 = predict[2] + g + rd;
                            if (!inRange(v0) || !inRange(v1) || !inRange(v2)) {
                                *message = "value out of range";
                                return false;
                            }
                            value(0, y, x) = static_cast<std::int16_t>(v0);
                            value(1, y, x) = static_cast<std::int16_t>(v1);
                            value(2, y, x) = static_cast<std::int16_t>(v2);
                        }
                        continue;
                    }
                    const int cls = rowClass + column.high;
                    const int around = (left != 0) + (above != 0) + (aboveLeft != 0) + (leftLeft != 0);
                    const int parentState = par == 0 ? 0 : ((par & 0xFF) < 3 ? 1 : 2);
                    const int kept = io.Bit(g != 0 || b != 0 || rd != 0 ? 1 : 0,
                                            contexts->sig[cls][3 * around + parentState]);
                    if (kept == 0) {
                        here[x] = 0;
                        if constexpr (Io::kDecode) {
                            value(0, y, x) = 128;
                            value(1, y, x) = 128;
                            value(2, y, x) = 128;
                        }
                        continue;
                    }
                    auto& mag = contexts->mag[cls];
                    g = Signed(io, g, mag[0][Bucket(greenSum)], contexts->sign[cls][0], 0);
                    const int ag = g < 0 ? -g : g;
                    b = Signed(io, b, mag[1][Bucket(chromaSum + (ag >> 1))], contexts->sign[cls][1], 0);
                    // Kept with green and blue both 128: red is not.
                    const int first = g == 0 && b == 0 ? 1 : 0;
                    rd = Signed(io, rd, mag[2][Bucket(chromaSum + (ag >> 1) + (b < 0 ? -b : b))],
                                contexts->sign[cls][2], first);
                    here[x] = ActivityOf(g, b, rd);
                    if constexpr (Io::kDecode) {
                        const int v1 = 128 + g;
                        const int v0 = v1 + b;
                        const int v2 = v1 + rd;
                        if (!inRange(v0) || !inRange(v1) || !inRange(v2)) {
                            *message = "value out of range";
                            return false;
                        }
                        value(0, y, x) = static_cast<std::int16_t>(v0);
                        value(1, y, x) = static_cast<std::int16_t>(v1);
                        value(2, y, x) = static_cast<std::int16_t>(v2);
                    }
                }
                if constexpr (Io::kDecode) {
                    if (io.failed) {
                        *message = "value out of range";
                        return false;
                    }
                    if (io.coder.Overrun()) {
                        *message = "segment ends early";
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

}  // namespace

void WaveletCoder::Encode(const Band& band, std::vector<std::uint8_t>& out) {
    EncodeIo io(out);
    const char* message = nullptr;
    (void)CodeBand(io, band, &message);
    io.coder.Finish();
}

Status WaveletCoder::Decode(const std::uint8_t* data, std::size_t size, const Band& band) {
    if (band.width <= 0 || band.height <= 0 || band.rowBegin < 0 || band.rowBegin % kTile != 0 ||
        band.rowEnd <= band.rowBegin || band.rowEnd > band.height ||
        (band.rowEnd % kTile != 0 && band.rowEnd != band.height) || band.stride < band.width)
        return Status::Error("band out of range");
    DecodeIo io(data, size);
    const char* message = nullptr;
    if (!CodeBand(io, band, &message)) return Status::Error(message);
    if (io.coder.Overrun()) return Status::Error("segment ends early");
    return Status();
}
