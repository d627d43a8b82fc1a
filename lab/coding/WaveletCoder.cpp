#include "lab/coding/WaveletCoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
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
// The magnitudes' and signs' contexts of a class: levels 2 and 3 and every unpaired
// low sample share theirs, there being too few of them in a band to fill their own.
constexpr int kShared[kClasses] = {0, 1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 9, 10, 11, 16};

// Magnitudes: a unary part of kUnary decisions ("above i?"), then the rest by
// Exp-Golomb with at most kMaxPrefix prefix decisions. Predictions are clamped to the
// valid range, so a value's difference from its prediction is within 638 + 382 = 1020
// and a difference of two such within 2040; the bound allows
// kUnary + 2^(kMaxPrefix + 1) - 2 = 4110, and decoded values are checked against the
// valid range before they are stored.
constexpr int kUnary = 16;
constexpr int kMaxPrefix = 11;
constexpr int kMagContexts = kUnary + kMaxPrefix + 1;
constexpr int kBuckets = 6;
// Significance: 0..4 coded neighbours not reset, times 3 states of the parent, times
// 3 sizes of the predicted values' summed offset.
constexpr int kSigContexts = 45;

// Activity of a coded position, kept for its neighbours' contexts: the magnitude of
// green's coded difference in bits 0..7, those of the two chroma differences summed
// in bits 8..15, each capped at 255, the three differences' signs (0 zero,
// 1 positive, 2 negative) in bits 16..17, 18..19 and 20..21, and bit 22 for a kept
// position whose differences are all 0: 0 exactly when the position was reset.
using Activity = std::uint32_t;
// Rows of activity and of rebuilt samples kept: the tile row being coded and the one
// above it, which is as far up as any neighbour reaches (16 rows).
constexpr int kRingRows = 2 * kTile;
// Columns kept left and right of the picture, as far as a neighbour reaches (two
// steps of 16 left, 8 right); the activity there stays 0.
constexpr int kMargin = 2 * kTile;

struct Contexts {
    BitContext sig[kClasses][kSigContexts];
    BitContext mag[kClasses][3][kBuckets][kMagContexts];
    BitContext sign[kClasses][3][9];
};

// The context bucket of an activity sum, roughly logarithmic: 0..1, 2..4, 5..11,
// 12..26, 27..63, 64 and above. (Finer buckets fill too slowly within one band.)
constexpr std::array<std::uint8_t, 64> kBucketOf = [] {
    std::array<std::uint8_t, 64> table{};
    constexpr int kFirst[] = {0, 2, 5, 12, 27};
    for (int s = 0; s < 64; ++s) {
        int b = 0;
        while (b + 1 < 5 && s >= kFirst[b + 1]) ++b;
        table[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(b);
    }
    return table;
}();

int Bucket(int s) { return s < 64 ? kBucketOf[static_cast<std::size_t>(s)] : 5; }

// One coordinate of an axis at the pass of level f: whether it is the odd (detail)
// member there, whether its layout index lies within the low band, and the coordinate
// of its parent (the same kind one level coarser; -1 for none).
struct Coordinate {
    std::int32_t at;
    std::int32_t parent;
    std::uint8_t high;
    std::uint8_t low;
    std::uint8_t right;     // the next coordinate, at + 2^f, is of a level above f
    std::uint8_t rightAny;  // ... of level f or above
};

Coordinate CoordinateAt(std::int32_t c, std::int32_t n, int f) {
    const int level = WaveletTiles::AxisLevel(c, n, kLevels);
    Coordinate result{c, -1, 0, 0, 0, 0};
    const std::int32_t next = c + (std::int32_t{1} << f);
    const int nextLevel = next < n ? WaveletTiles::AxisLevel(next, n, kLevels) : -1;
    result.right = nextLevel > f ? 1 : 0;
    result.rightAny = nextLevel >= f ? 1 : 0;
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

int SignOf(int v) { return v > 0 ? 1 : (v < 0 ? 2 : 0); }

Activity ActivityOf(int g, int b, int r) {
    const int ag = std::min(g < 0 ? -g : g, 255);
    const int ac = std::min((b < 0 ? -b : b) + (r < 0 ? -r : r), 255);
    return static_cast<Activity>(ag | (ac << 8) | (SignOf(g) << 16) | (SignOf(b) << 18) | (SignOf(r) << 20));
}

// The sign context of plane role p (0 green, 1 blue, 2 red) from the signs of the
// same role's values to the left and above.
int SignContext(Activity left, Activity above, int p) {
    return 3 * static_cast<int>((left >> (16 + 2 * p)) & 3) + static_cast<int>((above >> (16 + 2 * p)) & 3);
}

// One row of a pass: what its positions share.
struct RowPass {
    std::int32_t y, d, s;
    bool hasUp, hasDown, coarseRow, lowRow;
    int rowClass;                 // 4 * level + 2 * odd
    Activity* here;               // activity rows, at column 0
    const Activity* up;
    const Activity* cross;
    const Activity* parent;
    std::int16_t* sHere[3];       // rebuilt samples, at column 0
    const std::int16_t* sUp[3];
    const std::int16_t* sHalfUp[3];
    const std::int16_t* sDown[3];
    std::int16_t* value[3];       // the band's values of the row
};

int ClampValue(int v) {
    return v < WaveletCoder::kMinValue ? WaveletCoder::kMinValue : (v > WaveletCoder::kMaxValue ? WaveletCoder::kMaxValue : v);
}

bool InRange(int v) { return v >= WaveletCoder::kMinValue && v <= WaveletCoder::kMaxValue; }

// The base and the estimate of plane k at column `c` of the row, for one kind (the
// branches on the kind are resolved when the routine is made; see CodeBand).
template <int Kind>
[[gnu::always_inline]] inline void Predict(const RowPass& p, const Coordinate& c, int k, int* base, int* estimate) {
    const std::int32_t x = c.at;
    const std::int32_t d = p.d;
    if constexpr (Kind == 0) {
        const std::int32_t s = p.s;
        const bool hasLeft = x >= s;
        const int w = hasLeft ? p.sHere[k][x - s] : 128;
        const int n = p.hasUp ? p.sUp[k][x] : w;
        *estimate = hasLeft && p.hasUp ? Median(w, n, p.sUp[k][x - s]) : (hasLeft ? w : n);
        *base = 128;
    } else if constexpr (Kind == 1) {
        const int w = p.sHere[k][x - d];
        *base = w;
        if (c.right != 0 && p.coarseRow) {
            *estimate = (w + p.sHere[k][x + d] + 1) >> 1;
        } else if (p.hasUp) {
            *estimate = Median(w, p.sUp[k][x], p.sUp[k][x - d]);
        } else {
            *estimate = w;
        }
    } else if constexpr (Kind == 2) {
        const int n = p.sHalfUp[k][x];
        *base = n;
        if (p.hasDown) {
            *estimate = (n + p.sDown[k][x] + 1) >> 1;
        } else if (x >= d) {
            *estimate = Median(p.sHere[k][x - d], n, p.sHalfUp[k][x - d]);
        } else {
            *estimate = n;
        }
    } else {
        // An odd column: x >= d always.
        const int n = p.sHalfUp[k][x];
        const int w = p.sHere[k][x - d];
        const int nw = p.sHalfUp[k][x - d];
        *base = w + n - nw;
        if (p.hasDown) {
            const int south = p.sDown[k][x];
            if (c.rightAny != 0) {
                *estimate = (2 * (n + south + w) + p.sHalfUp[k][x + d] + p.sDown[k][x + d] + 4) >> 3;
            } else {
                *estimate = (n + south + w + w + 2) >> 2;
            }
        } else {
            *estimate = Median(w, n, nw);
        }
    }
}

// One position of the row; false when the decoder finds a value out of range.
template <class Io, int Kind>
[[gnu::always_inline]] inline bool CodePosition(Io& io, Contexts& contexts, const RowPass& p, const Coordinate& column) {
    const std::int32_t x = column.at;
    const std::int32_t s = p.s;
    const Activity left = p.here[x - s];
    const Activity above = p.up[x];
    const int l = static_cast<int>(left & 0xFFFF);
    const int a = static_cast<int>(above & 0xFFFF);
    const int aboveLeft = static_cast<int>(p.up[x - s] & 0xFFFF);
    const int leftLeft = static_cast<int>(p.here[x - 2 * s] & 0xFFFF);
    const int par = static_cast<int>(p.parent[column.parent] & 0xFFFF);
    const int over = static_cast<int>(p.cross[x] & 0xFFFF);
    const int greenSum =
        (l & 0xFF) + (a & 0xFF) + (((aboveLeft & 0xFF) + (leftLeft & 0xFF) + (par & 0xFF) + (over & 0xFF)) >> 1);
    const int chromaSum = ((l >> 8) + (a >> 8) + ((par >> 8) >> 1) + ((over >> 8) >> 1)) >> 1;
    int predicted[3];
    int base[3];
    for (int k = 0; k < 3; ++k) {
        int estimate;
        Predict<Kind>(p, column, k, &base[k], &estimate);
        predicted[k] = ClampValue(estimate - base[k] + 128);
    }
    int spreadGreen = 0;
    int spreadChroma = 0;
    if constexpr (Kind != 0) {
        spreadGreen = std::abs(predicted[1] - 128);
        spreadChroma = std::abs(predicted[0] - predicted[1]) + std::abs(predicted[2] - predicted[1]);
    }
    int g = 0, b = 0, rd = 0;  // the differences as coded
    if constexpr (!Io::kDecode) {
        g = p.value[1][x] - predicted[1];
        b = p.value[0][x] - predicted[0] - g;
        rd = p.value[2][x] - predicted[2] - g;
    }
    const bool low = p.lowRow && column.low != 0;
    const int cls = low ? kLowClass : p.rowClass + (Kind & 1);
    if (!low) {
        const int around = (l != 0) + (a != 0) + (aboveLeft != 0) + (leftLeft != 0);
        // (Sums of comparisons rather than jumps: these states change from one position
        // to the next without a pattern.)
        const int parentState = static_cast<int>(par != 0) + static_cast<int>((par & 0xFF) >= 3);
        const int expectedMagnitude = std::abs(predicted[0] + predicted[1] + predicted[2] - 384);
        const int expectedState = static_cast<int>(expectedMagnitude >= 4) + static_cast<int>(expectedMagnitude >= 16);
        int kept = 1;
        if constexpr (!Io::kDecode) kept = p.value[0][x] != 128 || p.value[1][x] != 128 || p.value[2][x] != 128;
        kept = io.Bit(kept, contexts.sig[cls][(3 * around + parentState) * 3 + expectedState]);
        if (kept == 0) {
            p.here[x] = 0;
            for (int k = 0; k < 3; ++k) {
                p.sHere[k][x] = static_cast<std::int16_t>(base[k]);
                if constexpr (Io::kDecode) p.value[k][x] = 128;
            }
            return true;
        }
    }
    const int set = kShared[cls];
    auto& mag = contexts.mag[set];
    g = Signed(io, g, mag[0][Bucket(greenSum + spreadGreen)], contexts.sign[set][0][SignContext(left, above, 0)], 0);
    const int ag = g < 0 ? -g : g;
    b = Signed(io, b, mag[1][Bucket(chromaSum + (ag >> 1) + spreadChroma)],
               contexts.sign[set][1][SignContext(left, above, 1)], 0);
    rd = Signed(io, rd, mag[2][Bucket(chromaSum + (ag >> 1) + (b < 0 ? -b : b) + spreadChroma)],
                contexts.sign[set][2][SignContext(left, above, 2)], 0);
    const Activity activity = ActivityOf(g, b, rd);
    // A kept value whose differences are all 0 still counts as active.
    p.here[x] = activity != 0 ? activity : 1u << 22;
    const int v[3] = {predicted[0] + g + b, predicted[1] + g, predicted[2] + g + rd};
    if constexpr (Io::kDecode) {
        if (!InRange(v[0]) || !InRange(v[1]) || !InRange(v[2])) return false;
        for (int k = 0; k < 3; ++k) p.value[k][x] = static_cast<std::int16_t>(v[k]);
    }
    for (int k = 0; k < 3; ++k) p.sHere[k][x] = static_cast<std::int16_t>(base[k] + v[k] - 128);
    return true;
}

// The positions of one row, each through the routine of its kind: the even rows hold
// kinds 0 and 1, the odd rows 2 and 3, told apart by the column alone.
template <class Io, int Odd>
bool CodeRow(Io& io, Contexts& contexts, const RowPass& p, const std::vector<Coordinate>& columns) {
    for (const Coordinate& column : columns) {
        const bool ok = column.high != 0 ? CodePosition<Io, 2 * Odd + 1>(io, contexts, p, column)
                                         : CodePosition<Io, 2 * Odd>(io, contexts, p, column);
        if constexpr (Io::kDecode) {
            if (!ok) return false;
        }
    }
    return true;
}

// The coder proper, one routine for both directions: the encoder reads each value from
// the band and codes it, the decoder decodes it and writes it. Returns false when the
// decoder finds the stream damaged; `message` says how.
//
// Prediction. Coder and decoder rebuild the codec's samples as they go (the exact
// merges of the codec, unclamped): a value v of level f at (y, x), d = 2^f, gives the
// sample T = base + v - 128 from samples already rebuilt, where base is the left
// sample S(y, x - d) for HL, the sample above S(y - d, x) for LH, and
// T(y, x - d) + S(y - d, x) - S(y - d, x - d) for HH (the row detail above it undone);
// a low sample is its own value. Each pass of a tile row codes its even rows before
// its odd ones, so a value is predicted from the samples on both sides where they are
// rebuilt: T is estimated from its neighbours and v is coded as its difference from
// the value that estimate implies, clamped to the valid range. The samples rebuilt
// from reset values are the codec's own, so the scheme holds at every threshold.
// Each level adds at most two details of magnitude 510 to a sample, so from valid
// values every rebuilt sample lies within 638 + 4 * 1020 and int16 holds it.
template <class Io>
bool CodeBand(Io& io, const WaveletCoder::Band& band, const char** message) {
    const Layout layout(band);
    auto contexts = std::make_unique<Contexts>();
    const std::size_t pitch = static_cast<std::size_t>(band.width) + 2 * kMargin;
    std::vector<Activity> ring(pitch * (kRingRows + 1), 0);
    std::vector<std::int16_t> samples(3 * pitch * kRingRows, 0);
    const Activity* zero = ring.data() + pitch * kRingRows + kMargin;  // a row never written
    auto ringAt = [&](std::int32_t y) { return static_cast<std::size_t>(y & (kRingRows - 1)) * pitch + kMargin; };
    const std::size_t planeSize = pitch * kRingRows;

    for (std::int32_t y0 = band.rowBegin; y0 < band.rowEnd; y0 += kTile) {
        const std::int32_t y1 = std::min(band.rowEnd, y0 + kTile);
        for (int f = kLevels - 1; f >= 0; --f) {
            const std::int32_t d = std::int32_t{1} << f;
            const std::int32_t s = 2 * d;
            for (int odd = 0; odd < 2; ++odd) {
                for (std::int32_t y = y0 + odd * d; y < y1; y += s) {
                    const std::int32_t r = y - band.rowBegin;
                    const int rowLevel = layout.rowLevel[static_cast<std::size_t>(r)];
                    if (rowLevel < f) continue;
                    const Coordinate& row = layout.rows[f][static_cast<std::size_t>(r)];
                    RowPass p;
                    p.y = y;
                    p.d = d;
                    p.s = s;
                    // Rows of samples: the odd rows' neighbours below, the even rows' above.
                    p.hasUp = y - s >= band.rowBegin;
                    p.hasDown = odd != 0 && y + d < y1 && WaveletTiles::AxisLevel(y + d, band.height, kLevels) >= f;
                    p.coarseRow = rowLevel > f;
                    p.lowRow = row.low != 0;
                    p.rowClass = 4 * f + 2 * odd;
                    const std::size_t hereAt = ringAt(y);
                    const std::size_t upAt = ringAt(y - s);
                    const std::size_t halfUpAt = ringAt(y - d);
                    const std::size_t downAt = ringAt(y + d);
                    p.here = ring.data() + hereAt;
                    p.up = ring.data() + upAt;
                    p.cross = odd != 0 ? ring.data() + halfUpAt : zero;
                    p.parent = row.parent >= 0 ? ring.data() + ringAt(row.parent) : zero;
                    for (int k = 0; k < 3; ++k) {
                        std::int16_t* plane = samples.data() + k * planeSize;
                        p.sHere[k] = plane + hereAt;
                        p.sUp[k] = plane + upAt;
                        p.sHalfUp[k] = plane + halfUpAt;
                        p.sDown[k] = plane + downAt;
                        p.value[k] = band.planes[k] + r * band.stride;
                    }
                    const std::vector<Coordinate>& columns = rowLevel == f ? layout.all[f] : layout.exact[f];
                    const bool ok = odd != 0 ? CodeRow<Io, 1>(io, *contexts, p, columns)
                                             : CodeRow<Io, 0>(io, *contexts, p, columns);
                    if constexpr (Io::kDecode) {
                        if (!ok || io.failed) {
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
    }
    return true;
}

}  // namespace

// The bytes go to a vector of this thread's own first: the callers keep the segments'
// vectors side by side, and a push_back on each of them from its own thread would make
// the threads fight over the cache lines of their neighbours' size fields.
void WaveletCoder::Encode(const Band& band, std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(band.rowEnd - band.rowBegin) * static_cast<std::size_t>(band.width));
    {
        EncodeIo io(bytes);
        const char* message = nullptr;
        (void)CodeBand(io, band, &message);
        io.coder.Finish();
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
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
