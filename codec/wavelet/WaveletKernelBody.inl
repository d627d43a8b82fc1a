// The wavelet tile kernels, written once over a small set of integer vector
// operations; each SIMD translation unit defines `V` and includes this file inside an
// unnamed namespace (see codec/block/BlockKernelBody.inl for why). V provides:
//   I, kLanes, Load, Store, Set, Add, Sub, And, AndNot(a, b) = ~a & b, Or, CmpEq,
//   CmpGt, Top2(a) = a >> 30 (logical), Any(a) = some lane nonzero, Lanes(bits) a
//   mask from kLanes 0/1 values, FromLeft<S>(a) = lane i - S in lane i for the lanes
//   i = S mod 2S (S < kLanes; other lanes may hold anything).
//
// The steps are the codec's, on whole tiles: every result stays at its sample's
// position (see WaveletTiles.h). At level l (s = 2^l) the row step changes the samples
// at columns = s mod 2s of the rows = 0 mod s, from the sample s to their left; the
// column step the samples at rows = s mod 2s, columns = 0 mod s, from the sample s
// above. Where s is smaller than a vector, a vector covers whole periods: the left
// neighbours come from the same vector moved up by s lanes (V::FromLeft), and a fixed
// lane mask picks the changed lanes. Where s is a vector or wider, only lane 0 of
// every (2s / kLanes)-th vector changes, from lane 0 of the vector s before it. Every
// load reads a whole vector stored as one, which keeps the stores forwarding.

inline V::I Select(V::I mask, V::I a, V::I b) { return V::Or(V::And(mask, a), V::AndNot(mask, b)); }

// split: odd + 128 - even; merge: even + odd - 128 (the codec's expressions).
template <bool kMerge>
inline V::I Lift(V::I odd, V::I even, V::I c128) {
    return kMerge ? V::Sub(V::Add(even, odd), c128) : V::Sub(V::Add(odd, c128), even);
}

inline V::I MaskWhere(int period, int phase) {
    int bits[V::kLanes];
    for (int i = 0; i < V::kLanes; ++i) bits[i] = i % period == phase ? 1 : 0;
    return V::Lanes(bits);
}

template <bool kMerge, int S>
inline void RowStep(std::int32_t* row, int width) {
    const V::I c128 = V::Set(128);
    if constexpr (S < V::kLanes) {
        const V::I mask = MaskWhere(2 * S, S);
        for (int x = 0; x < width; x += V::kLanes) {
            const V::I v = V::Load(row + x);
            V::Store(row + x, Select(mask, Lift<kMerge>(v, V::template FromLeft<S>(v), c128), v));
        }
    } else {
        const V::I mask = MaskWhere(V::kLanes, 0);
        for (int x = S; x < width; x += 2 * S) {
            const V::I v = V::Load(row + x);
            V::Store(row + x, Select(mask, Lift<kMerge>(v, V::Load(row + x - S), c128), v));
        }
    }
}

template <bool kMerge, int S>
inline void ColumnStep(std::int32_t* odd, const std::int32_t* even, int width) {
    const V::I c128 = V::Set(128);
    if constexpr (S == 1) {
        for (int x = 0; x < width; x += V::kLanes) {
            V::Store(odd + x, Lift<kMerge>(V::Load(odd + x), V::Load(even + x), c128));
        }
    } else {
        const V::I mask = MaskWhere(S < V::kLanes ? S : V::kLanes, 0);
        const int step = S < V::kLanes ? V::kLanes : S;
        for (int x = 0; x < width; x += step) {
            const V::I v = V::Load(odd + x);
            V::Store(odd + x, Select(mask, Lift<kMerge>(v, V::Load(even + x), c128), v));
        }
    }
}

constexpr int kLevels = 4;
constexpr int kSide = 16;

// One level of splits: the rows, then the columns.
template <int S>
inline void SplitLevel(std::int32_t* t, int stride, int width) {
    for (int y = 0; y < kSide; y += S) RowStep<false, S>(t + y * stride, width);
    for (int y = S; y < kSide; y += 2 * S) ColumnStep<false, S>(t + y * stride, t + (y - S) * stride, width);
}

// One level of merges: the columns, then the rows.
template <int S>
inline void MergeLevel(std::int32_t* t, int stride, int width) {
    for (int y = S; y < kSide; y += 2 * S) ColumnStep<true, S>(t + y * stride, t + (y - S) * stride, width);
    for (int y = 0; y < kSide; y += S) RowStep<true, S>(t + y * stride, width);
}

// The codec's splits of 4 levels.
inline void Forward(std::int32_t* t, int stride, int width) {
    SplitLevel<1>(t, stride, width);
    SplitLevel<2>(t, stride, width);
    SplitLevel<4>(t, stride, width);
    SplitLevel<8>(t, stride, width);
}

// The codec's merges, deepest level first.
inline void Inverse(std::int32_t* t, int stride, int width) {
    MergeLevel<8>(t, stride, width);
    MergeLevel<4>(t, stride, width);
    MergeLevel<2>(t, stride, width);
    MergeLevel<1>(t, stride, width);
}

inline int CompressChunkBody(const WaveletChunk& chunk) {
    const int stride = chunk.stride;
    const int width = chunk.width;
    for (int k = 0; k < 3; ++k) Forward(chunk.rows[k], stride, width);

    // Each result within +-2^29 makes the sum of three exact in 32 bits.
    V::I outside = V::Set(0);
    const V::I bias = V::Set(1 << 29);
    for (int k = 0; k < 3; ++k) {
        for (int y = 0; y < kSide; ++y) {
            const std::int32_t* row = chunk.rows[k] + y * stride;
            for (int x = 0; x < width; x += V::kLanes)
                outside = V::Or(outside, V::Top2(V::Add(V::Load(row + x), bias)));
        }
    }
    if (V::Any(outside)) {
        for (int k = 0; k < 3; ++k) Inverse(chunk.rows[k], stride, width);
        return -1;
    }

    // Reset where -limit < sum - 384 < limit, outside the low band.
    const V::I c128 = V::Set(128);
    const V::I c384 = V::Set(384);
    const V::I above = V::Set(chunk.limit);
    const V::I below = V::Set(-chunk.limit);
    V::I changed = V::Set(0);
    for (int y = 0; y < kSide; ++y) {
        std::int32_t* r0 = chunk.rows[0] + y * stride;
        std::int32_t* r1 = chunk.rows[1] + y * stride;
        std::int32_t* r2 = chunk.rows[2] + y * stride;
        const std::int32_t* protect = y == 0 ? chunk.protect[0] : (y == kSide / 2 ? chunk.protect[1] : nullptr);
        for (int x = 0; x < width; x += V::kLanes) {
            const V::I a = V::Load(r0 + x);
            const V::I b = V::Load(r1 + x);
            const V::I c = V::Load(r2 + x);
            const V::I sum = V::Sub(V::Add(V::Add(a, b), c), c384);
            V::I reset = V::And(V::CmpGt(above, sum), V::CmpGt(sum, below));
            if (protect != nullptr) reset = V::AndNot(V::Load(protect + x), reset);
            const V::I neutral = V::And(V::And(V::CmpEq(a, c128), V::CmpEq(b, c128)), V::CmpEq(c, c128));
            changed = V::Or(changed, V::AndNot(neutral, reset));
            V::Store(r0 + x, Select(reset, c128, a));
            V::Store(r1 + x, Select(reset, c128, b));
            V::Store(r2 + x, Select(reset, c128, c));
        }
    }
    if (!V::Any(changed)) return 0;  // nothing reset but neutral samples: the merges would give the input back
    for (int k = 0; k < 3; ++k) Inverse(chunk.rows[k], stride, width);
    return 1;
}
