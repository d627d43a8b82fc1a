// The block codec's vector kernels, written once over a small set of vector
// operations. Each SIMD translation unit defines `V` (its vector type and operations)
// and includes this file inside an unnamed namespace, so every instantiation is local
// to the unit compiled for its instruction set. Nothing from the standard library is
// used here: an inline library function compiled for a wide instruction set could
// otherwise be picked by the linker for every caller.
//
// V provides:
//   D                     the vector of kLanes doubles
//   kTuning               the path's BlockKernelTuning (BlockKernelTuning.h): group
//                         sizes, the exact sums' lanes after an estimate, from how
//                         many vectors needed the grouped sums run instead, and
//                         whether the inverse shares its roundings (RoundInverse)
//   Zero(), Set(double), Load(const double*), Store(double*, D), Mul, Add, Sub, Min, Max
//   LoadFloat(const float*)      kLanes floats, each converted to double (exact)
//   IntsToDouble(const int*)     kLanes ints, each converted to double (exact)
//   RoundToFloat(D)              each lane rounded to float and back to double
//   RoundToFloatNormal(D)        the same for lanes that are zero or in float's normal
//                                range (FloatRounding.h), by integer operations or by
//                                the conversions, whichever the file finds faster
//   StoreFloat(float*, D)        each lane (already a float value) stored as a float
//   StoreTruncatedFloat(float*, D)  each lane truncated to a 32-bit integer, stored
//                                as a float (the lanes are whole numbers below 2^24)
//   StoreTruncatedInts(int*, D)  each lane truncated to a 32-bit integer
//   PositiveOr(D x, D a, D b)    per lane: x > 0 ? a : b
//   NonzeroBits8(const float*)   bit i set when float i of 8 is not 0 (-0 counts as 0)
//   Abs(D)                       each lane's magnitude (the sign bit cleared)
//   AllLess(D a, D b)            whether a < b in every lane (false where either is
//                                NaN); needed of Slot only
//   Slot                         the vector type of the exact forward sums after an
//                                estimate (V itself, or a narrower one) of
//                                kTuning.slotLanes lanes: the same operations as
//                                above that ExactForwardSums and the test of the
//                                estimates use
//
// Every lane computes what the plain code in CBlockCodec.cpp and ColourConversion.h
// computes for one value, with the same operations in the same order.

// Quantises the sums of coefficients k .. k + kLanes - 1 (each a float value held in
// a double lane): the sum times the factor, rounded to float; then, unless the scale
// is 0, plus 0.5 if positive and minus 0.5 otherwise (x - 0.5 is x + -0.5 exactly),
// truncated to a whole number.
template <class W = V>
inline void Quantise(const BlockPassConstants& constants, int table, int k, typename W::D sum, float* out) {
    const typename W::D scaled = W::RoundToFloat(W::Mul(sum, W::Load(constants.factor[table] + k)));
    if (constants.unquantised) {
        W::StoreFloat(out, scaled);
        return;
    }
    const typename W::D half = W::PositiveOr(scaled, W::Set(0.5), W::Set(-0.5));
    W::StoreTruncatedFloat(out, W::Add(scaled, half));
}

// Forward: coefficient k of plane p accumulates sample[p][rc] * forward[rc][k] for
// rc = 0..63 in order, the accumulator rounded to float after every addition. The
// lanes of one vector are neighbouring coefficients k; the three planes share the
// table loads.
//
// The two chroma planes round their accumulators with RoundToFloatNormal, so that the
// roundings are shared between the conversion units (luminance) and the integer
// units (chroma). That is exact because every accumulator is zero or in float's
// normal range. Above: |acc| <= 64 * 2^8 * 1 (samples are below 2^8 in magnitude,
// table entries at most 1). Below: every nonzero term p = sample * entry is at least
// P = 2^-17 * 0.038 > 2^-22 in magnitude (samples are 0 or at least 2^-17, see
// InverseSamplesBody; no entry is 0, the smallest being cos(7 pi/16)^2 ~ 0.038), and
// as a double it is a multiple of 2^-75 (its exponent is at least -22). By induction
// every accumulator is 0 or at least 2^-75: a zero term leaves it; if |acc| < P / 2
// then |acc + p| > P / 2; otherwise acc, a float of exponent at least -23, is a
// multiple of 2^-46, so acc + p is a multiple of 2^-75 and, when not 0, at least
// 2^-75, and rounding (to double, then to float) keeps a value at least that power of
// two. 2^-75 is far above float's smallest normal 2^-126.
// The samples come as doubles (each a float value): a broadcast is then one load.
inline void AllForwardSums(const BlockKernelTables& tables, const BlockPassConstants& constants,
                           const double* const samples[3], float* const coefficients[3]) {
    constexpr int kLanes = V::kLanes;
    constexpr int kGroup = V::kTuning.forwardGroup;
    constexpr int kStep = kLanes * kGroup;
    static_assert(64 % kStep == 0, "a group must divide the block");
    const double* s0 = samples[0];
    const double* s1 = samples[1];
    const double* s2 = samples[2];
    for (int k0 = 0; k0 < 64; k0 += kStep) {
        typename V::D a0[kGroup];
        typename V::D a1[kGroup];
        typename V::D a2[kGroup];
        for (int g = 0; g < kGroup; ++g) {
            a0[g] = V::Zero();
            a1[g] = V::Zero();
            a2[g] = V::Zero();
        }
        for (int rc = 0; rc < 64; ++rc) {
            const typename V::D b0 = V::Set(s0[rc]);
            const typename V::D b1 = V::Set(s1[rc]);
            const typename V::D b2 = V::Set(s2[rc]);
            const double* row = tables.forward[rc] + k0;
            for (int g = 0; g < kGroup; ++g) {
                const typename V::D t = V::Load(row + g * kLanes);
                a0[g] = V::RoundToFloat(V::Add(a0[g], V::Mul(b0, t)));
                a1[g] = V::RoundToFloatNormal(V::Add(a1[g], V::Mul(b1, t)));
                a2[g] = V::RoundToFloatNormal(V::Add(a2[g], V::Mul(b2, t)));
            }
        }
        for (int g = 0; g < kGroup; ++g) {
            const int k = k0 + g * kLanes;
            Quantise(constants, 0, k, a0[g], coefficients[0] + k);
            Quantise(constants, 1, k, a1[g], coefficients[1] + k);
            Quantise(constants, 1, k, a2[g], coefficients[2] + k);
        }
    }
}

// ---- Coefficients that quantise to 0, found without their exact sums ----
//
// At a quality below 100 most coefficients quantise to 0, and whether one does needs
// only a bound on its sum, not the sum's last bit. So every sum is first estimated
// in double by the separable transform, sum[8u + v] = sum_r basis[r][u] *
// sum_c sample[8r + c] * basis[c][v], which is the same real number as the direct sum
// (forward[rc][k] = basis[c][v] * basis[r][u] exactly) at an eighth of the work; the
// exact sums, term by term with every rounding, are computed only for the vectors of
// coefficients of which some lane may not quantise to 0. The others are stored as the
// exact path would store them: a quantised 0 is always +0.
//
// Why a skipped coefficient is 0. Let E be the real sum of the 64 terms s * T, and
// S = sum |s| >= sum |s * T| (every |T| <= 1: the entries are cosines rounded to
// float). The exact path computes R: each term s * T rounded to double (relative
// error <= 2^-53), added to the float accumulator in double and the sum rounded to
// double and then to float (relative error <= 2^-53 + 2^-24 (1 + 2^-53) < 2^-23 of a
// partial sum; the accumulators are 0 or normal floats, see above). Every partial sum
// is at most S (1 + 2^-23)^64 < 1.00001 S, so |R - E| <= 64 * 2^-23 * 1.00001 S +
// 2^-53 S < 1.0001 * 2^-17 S. The estimate A rounds at most 16 times on each path
// from a product to the result, each time by at most 2^-53 of a sum bounded by S, so
// |A - E| < 2^-48 S. Hence |R| < |A| + 2^-16 S, and the test below (computed in
// double, |A| + 2^-16 S < 0.49 / factor, each side within a few units of 2^-53 of its
// real value) gives |R| * factor < 0.4901. The quantiser rounds R * factor to double
// and then to float, both monotone and 0.4901 a long way from 0.5, so the scaled
// value is below 0.5 in magnitude: plus or minus 0.5 it stays inside (-1, 1), and it
// truncates to 0. A NaN fails the test, and its sum is computed exactly.

// The estimate of plane `s`'s 64 sums, and the bound S of its sums' magnitudes.
inline double EstimateSums(const BlockKernelTables& tables, const double* s, double* estimate) {
    constexpr int kLanes = V::kLanes;
    constexpr int kChunks = 8 / kLanes;
    static_assert(8 % kLanes == 0, "a vector must divide a block row");
    typename V::D rows[8][kChunks];
    typename V::D magnitude = V::Zero();
    for (int r = 0; r < 8; ++r) {
        for (int q = 0; q < kChunks; ++q) {
            typename V::D acc = V::Mul(V::Set(s[8 * r]), V::Load(tables.basis[0] + q * kLanes));
            for (int c = 1; c < 8; ++c) {
                acc = V::Add(acc, V::Mul(V::Set(s[8 * r + c]), V::Load(tables.basis[c] + q * kLanes)));
            }
            rows[r][q] = acc;
            magnitude = V::Add(magnitude, V::Abs(V::Load(s + 8 * r + q * kLanes)));
        }
    }
    for (int u = 0; u < 8; ++u) {
        for (int q = 0; q < kChunks; ++q) {
            typename V::D acc = V::Mul(V::Set(tables.basis[0][u]), rows[0][q]);
            for (int r = 1; r < 8; ++r) acc = V::Add(acc, V::Mul(V::Set(tables.basis[r][u]), rows[r][q]));
            V::Store(estimate + 8 * u + q * kLanes, acc);
        }
    }
    alignas(64) double lanes[kLanes];
    V::Store(lanes, magnitude);
    double total = 0.0;
    for (int i = 0; i < kLanes; ++i) total += lanes[i];
    return total;
}

// A vector of coefficients whose sums are computed exactly: plane and first index.
struct ForwardSlot {
    int plane;
    int k;
};

// The exact sums of N slots side by side, as AllForwardSums computes each lane (the
// same terms in the same order). Every third slot rounds by the conversions and the
// others by RoundToFloatNormal, so the roundings are shared between the two kinds of
// unit as in AllForwardSums (exact for every plane: the argument there holds for any
// samples that are 0 or at least 2^-17, which all three planes' samples are).
template <int N>
inline void ExactForwardSums(const BlockKernelTables& tables, const BlockPassConstants& constants,
                             const double* const samples[3], float* const coefficients[3], const ForwardSlot* slot) {
    using W = typename V::Slot;
    typename W::D a[N];
    const double* s[N];
    for (int n = 0; n < N; ++n) {
        a[n] = W::Zero();
        s[n] = samples[slot[n].plane];
    }
    for (int rc = 0; rc < 64; ++rc) {
        const double* row = tables.forward[rc];
        for (int n = 0; n < N; ++n) {
            const typename W::D sum = W::Add(a[n], W::Mul(W::Set(s[n][rc]), W::Load(row + slot[n].k)));
            a[n] = n % 3 == 0 ? W::RoundToFloat(sum) : W::RoundToFloatNormal(sum);
        }
    }
    for (int n = 0; n < N; ++n) {
        Quantise<W>(constants, slot[n].plane == 0 ? 0 : 1, slot[n].k, a[n], coefficients[slot[n].plane] + slot[n].k);
    }
}

// The exact sums of `count` slots (1 <= count <= N), as ExactForwardSums<count>.
// ExactForwardSums needs its slot count at compile time, so that its accumulators
// are an array of fixed size the compiler keeps in registers; the last chunk of a
// block is usually shorter than N. So this recurses on the template argument N,
// one less at each step, until N equals count, and runs ExactForwardSums<N> there.
// It terminates: at run time count >= 1 stops it at N = count at the latest, and at
// compile time `if constexpr (N > 1)` ends the chain of instantiations at N = 1.
// It gives the bytes of one slot at a time: the slots side by side never mix (each
// has its own accumulator, samples, table column and quantisation, and the same terms
// in the same order), so how many run together changes no bit.
template <int N>
inline void ExactForwardChunk(const BlockKernelTables& tables, const BlockPassConstants& constants,
                              const double* const samples[3], float* const coefficients[3], const ForwardSlot* slot,
                              int count) {
    if constexpr (N > 1) {
        if (count < N) {
            ExactForwardChunk<N - 1>(tables, constants, samples, coefficients, slot, count);
            return;
        }
    }
    ExactForwardSums<N>(tables, constants, samples, coefficients, slot);
}

inline void ForwardSums(const BlockKernelTables& tables, const BlockPassConstants& constants,
                        const double* const samples[3], float* const coefficients[3]) {
    if (!constants.estimate) {
        AllForwardSums(tables, constants, samples, coefficients);
        return;
    }
    using W = typename V::Slot;
    constexpr int kLanes = W::kLanes;
    static_assert(kLanes == V::kTuning.slotLanes, "the slot vector must have the tuning's lanes");
    constexpr int kChunk = 3 * V::kTuning.forwardGroup;  // the accumulators AllForwardSums keeps
    ForwardSlot slots[3 * 64 / kLanes];
    int count = 0;
    for (int p = 0; p < 3; ++p) {
        alignas(64) double estimate[64];
        const typename W::D margin = W::Set(EstimateSums(tables, samples[p], estimate) * 0x1p-16);
        const double* zeroBelow = constants.zeroBelow[p == 0 ? 0 : 1];
        for (int k = 0; k < 64; k += kLanes) {
            if (W::AllLess(W::Add(W::Abs(W::Load(estimate + k)), margin), W::Load(zeroBelow + k))) {
                W::StoreTruncatedFloat(coefficients[p] + k, W::Zero());
            } else {
                slots[count++] = {p, k};
            }
        }
    }
    // With most vectors needed the grouped sums are the faster form: they share each
    // sample's broadcast among a group of its plane where a slot takes its own. From
    // how many on is the path's tuning (BlockKernelTuning::groupedFromEighths).
    constexpr int kAll = 3 * 64 / kLanes;
    if (count * 8 >= kAll * V::kTuning.groupedFromEighths) {
        AllForwardSums(tables, constants, samples, coefficients);
        return;
    }
    for (int first = 0; first < count; first += kChunk) {
        const int n = count - first < kChunk ? count - first : kChunk;
        ExactForwardChunk<kChunk>(tables, constants, samples, coefficients, slots + first, n);
    }
}

inline void RoundAccumulatorsBody(const double* in, double* out, std::size_t count) {
    for (std::size_t i = 0; i + V::kLanes <= count; i += V::kLanes)
        V::Store(out + i, V::RoundToFloatNormal(V::Load(in + i)));
}

inline void ForwardSamplesBody(const BlockKernelTables& tables, const BlockPassConstants& constants,
                               const float* const samples[3], float* const coefficients[3]) {
    alignas(64) double wide[3][64];
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < 64; ++i) wide[p][i] = static_cast<double>(samples[p][i]);
    }
    const double* planes[3] = {wide[0], wide[1], wide[2]};
    ForwardSums(tables, constants, planes, coefficients);
}

// Inverse: output sample rc accumulates coefficient[k] * inverse[k][rc], times C(u)
// and C(v) where they are 0.707, for k = 0..63 in order, the accumulator rounded to
// float after every addition. The lanes are neighbouring output samples.
//
// Terms with a zero coefficient are skipped. Such a term is exactly +0 or -0 (zero
// times finite factors), and adding a zero to a float accumulator a gives:
//   a != 0:  a + (+-0) = a exactly;
//   a = +0:  +0 + (+0) = +0 and +0 + (-0) = +0 (round to nearest);
//   a = -0:  -0 + (-0) = -0 and -0 + (+0) = +0.
// So skipping changes nothing unless the accumulator is -0 at that moment. It never
// is: it starts at +0, and a sum a + p (p a nonzero term) rounds to a zero only when
// |a + p| < 2^-150. Let every nonzero term be at least 2^-k in magnitude, k <= 98.
// Then |a + p| < 2^-150 needs |a| > 2^-(k+1), so a is a float of exponent at least
// -(k+1), a multiple of 2^-(k+25); p is a double of exponent at least -k, a multiple of
// 2^-(k+52); their sum is a multiple of 2^-(k+52) >= 2^-150 and hence exactly 0, and
// an exact zero sum of two operands that are not both -0 rounds to +0. The bound holds
// with room to spare: the table entries used, times C(u) C(v), are at least 0.0048 in
// magnitude (the smallest cosine used is cos(7 pi/16) ~ 0.195; no entry near a zero of
// the cosine is ever used, since (2r+1)u is a multiple of 8 only for u = 0). At the
// scales from the quality (0.02 to 1.98) a nonzero dequantised coefficient is at least
// 10 * 0.02 = 0.2, so k = 11. At scale 0 the coefficients are the unrounded sums times
// C(u)C(v)/4; by the same argument on the forward sum (samples are 0 or at least 2^-17,
// its terms 0 or at least 2^-22) those are 0 or at least 2^-77, so k = 85.
// And were it ever -0, only the sign of a zero would differ: a later nonzero term p
// gives (+-0) + p = p either way, and an output of +-0 gives y + 128 = 128 in the colour
// conversion, so no pixel byte could change.
// An inverse accumulator rounded to float. With kShared (where the path's
// kTuning.inverseSharesRounding is set: where it is faster, see BlockKernelTuning.h)
// every other group rounds by RoundToFloatNormal, so that the roundings are shared
// between the conversion units and the integer units as in the forward sums. That
// is exact when the coefficients were quantised: by the argument above (k = 11)
// every nonzero sum of the accumulator is a multiple of 2^-63, so at least 2^-63 in
// magnitude, and at most 64 terms of a dequantised coefficient (below 2^21) times
// factors of at most 1, far inside float's normal range. At scale 0 (k = 85) a sum
// might fall below it, so there every group uses the conversions.
template <bool kShared>
inline typename V::D RoundInverse(int g, typename V::D a) {
    return kShared && (g & 1) != 0 ? V::RoundToFloatNormal(a) : V::RoundToFloat(a);
}

template <bool kShared>
inline void InverseSums(const BlockKernelTables& tables, const BlockPassConstants& constants,
                        float* const coefficients[3], float* const output[3]) {
    constexpr int kLanes = V::kLanes;
    constexpr int kGroup = V::kTuning.inverseGroup;
    constexpr int kStep = kLanes * kGroup;
    static_assert(64 % kStep == 0, "a group must divide the block");
    const double c0 = static_cast<double>(0.707f);
    for (int p = 0; p < 3; ++p) {
        float* coefficient = coefficients[p];
        // The nonzero terms, in the order of the sum: a bit per coefficient from
        // vector compares (a NaN would count as nonzero, as with != 0), then the set
        // bits in increasing order. Only those are dequantised (Q * scale *
        // coefficient in double, rounded to float, stored back): Q * scale is
        // positive (a quality's scale is 0 or above 0.019), so a zero coefficient would dequantise to a zero of its own
        // sign, which is what it already holds.
        unsigned long long nonzero = 0;
        for (int k = 0; k < 64; k += 8)
            nonzero |= static_cast<unsigned long long>(V::NonzeroBits8(coefficient + k)) << k;
        const double* stepTimesScale = constants.stepTimesScale[p == 0 ? 0 : 1];
        int index[64];
        double value[64];
        int terms = 0;
        for (; nonzero != 0; nonzero &= nonzero - 1) {
            const int k = __builtin_ctzll(nonzero);
            float c = coefficient[k];
            if (!constants.unquantised) {
                c = static_cast<float>(stepTimesScale[k] * static_cast<double>(c));
                coefficient[k] = c;
            }
            index[terms] = k;
            value[terms] = static_cast<double>(c);
            ++terms;
        }
        for (int rc0 = 0; rc0 < 64; rc0 += kStep) {
            typename V::D acc[kGroup];
            for (int g = 0; g < kGroup; ++g) acc[g] = V::Zero();
            for (int t = 0; t < terms; ++t) {
                const int k = index[t];
                const typename V::D c = V::Set(value[t]);
                const double* row = tables.inverse[k] + rc0;
                if (k >= 8 && (k & 7) != 0) {
                    // u and v both nonzero: C(u) = C(v) = 1.0, whose multiplications are exact.
                    for (int g = 0; g < kGroup; ++g) {
                        acc[g] = RoundInverse<kShared>(g, V::Add(acc[g], V::Mul(c, V::Load(row + g * kLanes))));
                    }
                } else {
                    // u = 0 or v = 0: multiply by C(u), then by C(v), each rounding.
                    const typename V::D cu = V::Set(k < 8 ? c0 : 1.0);
                    const typename V::D cv = V::Set((k & 7) == 0 ? c0 : 1.0);
                    for (int g = 0; g < kGroup; ++g) {
                        const typename V::D term = V::Mul(V::Mul(V::Mul(c, V::Load(row + g * kLanes)), cu), cv);
                        acc[g] = RoundInverse<kShared>(g, V::Add(acc[g], term));
                    }
                }
            }
            for (int g = 0; g < kGroup; ++g) V::StoreFloat(output[p] + rc0 + g * kLanes, acc[g]);
        }
    }
}

// ---- Whole blocks with the colour conversions (ColourConversion.h), lane by lane. ----

// One block row of 8 pixels into the three planes' level-shifted samples.
inline void ForwardConvertRow(const unsigned char* pixel, double* y, double* cr, double* cb) {
    int blue[8];
    int green[8];
    int red[8];
    for (int c = 0; c < 8; ++c) {
        blue[c] = pixel[3 * c];
        green[c] = pixel[3 * c + 1];
        red[c] = pixel[3 * c + 2];
    }
    for (int c = 0; c < 8; c += V::kLanes) {
        const typename V::D b = V::IntsToDouble(blue + c);
        const typename V::D g = V::IntsToDouble(green + c);
        const typename V::D r = V::IntsToDouble(red + c);
        // 0.3 * r - 0.6 * g + 0.1 * b, left to right.
        const typename V::D yd = V::Add(V::Sub(V::Mul(V::Set(0.3), r), V::Mul(V::Set(0.6), g)), V::Mul(V::Set(0.1), b));
        const typename V::D crd = V::Add(V::Mul(V::Sub(r, yd), V::Set(0.625)), V::Set(0.5));
        const typename V::D cbd = V::Mul(V::Add(V::Sub(b, yd), V::Set(1.0)), V::Set(0.5));
        const typename V::D shift = V::Set(128.0);
        V::Store(y + c, V::RoundToFloat(V::Sub(V::RoundToFloat(yd), shift)));
        V::Store(cr + c, V::RoundToFloat(V::Sub(V::RoundToFloat(crd), shift)));
        V::Store(cb + c, V::RoundToFloat(V::Sub(V::RoundToFloat(cbd), shift)));
    }
}

// A channel value to 0..255: above 255 gives 255, below 0 gives 0, otherwise
// truncated toward zero (max and min give exactly that before the truncation).
inline void StoreChannel(int* out, typename V::D v) {
    V::StoreTruncatedInts(out, V::Min(V::Max(v, V::Zero()), V::Set(255.0)));
}

// Three planes' reconstructed samples of one block row into 8 pixels.
inline void InverseConvertRow(const float* y, const float* cr, const float* cb, unsigned char* pixel) {
    int blue[8];
    int green[8];
    int red[8];
    for (int c = 0; c < 8; c += V::kLanes) {
        const typename V::D shift = V::Set(128.0);
        const typename V::D half = V::Set(0.5);
        const typename V::D yp = V::RoundToFloat(V::Add(V::LoadFloat(y + c), shift));
        const typename V::D crp = V::RoundToFloat(V::Add(V::LoadFloat(cr + c), shift));
        const typename V::D cbp = V::RoundToFloat(V::Add(V::LoadFloat(cb + c), shift));
        const typename V::D b = V::Add(V::Mul(V::Sub(cbp, half), V::Set(2.0)), yp);
        const typename V::D r = V::Add(V::Mul(V::Sub(crp, half), V::Set(1.6)), yp);
        // (r * 0.3f + b * 0.1f - yp) * 1.66667f, left to right, rounded to float.
        const typename V::D g = V::RoundToFloat(V::Mul(
            V::Sub(V::Add(V::Mul(r, V::Set(static_cast<double>(0.3f))), V::Mul(b, V::Set(static_cast<double>(0.1f)))),
                   yp),
            V::Set(static_cast<double>(1.66667f))));
        StoreChannel(blue + c, b);
        StoreChannel(green + c, g);
        StoreChannel(red + c, r);
    }
    for (int c = 0; c < 8; ++c) {
        pixel[3 * c] = static_cast<unsigned char>(blue[c]);
        pixel[3 * c + 1] = static_cast<unsigned char>(green[c]);
        pixel[3 * c + 2] = static_cast<unsigned char>(red[c]);
    }
}

inline void ForwardPixelsBody(const BlockKernelTables& tables, const BlockPassConstants& constants,
                              const unsigned char* pixels, std::size_t stride, float* const coefficients[3]) {
    alignas(64) double samples[3][64];
    for (int r = 0; r < 8; ++r)
        ForwardConvertRow(pixels + r * stride, samples[0] + 8 * r, samples[1] + 8 * r, samples[2] + 8 * r);
    const double* planes[3] = {samples[0], samples[1], samples[2]};
    ForwardSums(tables, constants, planes, coefficients);
}

inline void InverseSamplesBody(const BlockKernelTables& tables, const BlockPassConstants& constants,
                               float* const coefficients[3], float* const output[3]) {
    if (constants.unquantised || !V::kTuning.inverseSharesRounding) {
        InverseSums<false>(tables, constants, coefficients, output);
    } else {
        InverseSums<true>(tables, constants, coefficients, output);
    }
}

inline void InversePixelsBody(const BlockKernelTables& tables, const BlockPassConstants& constants,
                              float* const coefficients[3], unsigned char* pixels, std::size_t stride) {
    alignas(64) float samples[3][64];
    float* planes[3] = {samples[0], samples[1], samples[2]};
    InverseSamplesBody(tables, constants, coefficients, planes);
    for (int r = 0; r < 8; ++r)
        InverseConvertRow(samples[0] + 8 * r, samples[1] + 8 * r, samples[2] + 8 * r, pixels + r * stride);
}
