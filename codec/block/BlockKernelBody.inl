// The block codec's vector kernels, written once over a small set of vector
// operations. Each SIMD translation unit defines `V` (its vector type and operations)
// and includes this file inside an unnamed namespace, so every instantiation is local
// to the unit compiled for its instruction set. Nothing from the standard library is
// used here: an inline library function compiled for a wide instruction set could
// otherwise be picked by the linker for every caller.
//
// V provides:
//   D                    the vector of kLanes doubles
//   kForwardGroup        accumulator vectors per plane in a forward group
//   kInverseGroup        accumulator vectors in an inverse group
//   Zero(), Set(double), Load(const double*), Mul(D, D), Add(D, D)
//   RoundToFloat(D)      each lane rounded to float and back to double
//   StoreFloat(float*, D) each lane (already a float value) stored as a float

// Forward: coefficient k of plane p accumulates sample[p][rc] * forward[rc][k] for
// rc = 0..63 in order, the accumulator rounded to float after every addition. The
// lanes of one vector are neighbouring coefficients k; the three planes share the
// table loads.
inline void ForwardSumsBody(const BlockKernelTables& tables, const float* const samples[3], float* const sums[3]) {
    constexpr int kLanes = V::kLanes;
    constexpr int kGroup = V::kForwardGroup;
    constexpr int kStep = kLanes * kGroup;
    static_assert(64 % kStep == 0, "a group must divide the block");
    const float* s0 = samples[0];
    const float* s1 = samples[1];
    const float* s2 = samples[2];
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
            const typename V::D b0 = V::Set(static_cast<double>(s0[rc]));
            const typename V::D b1 = V::Set(static_cast<double>(s1[rc]));
            const typename V::D b2 = V::Set(static_cast<double>(s2[rc]));
            const double* row = tables.forward[rc] + k0;
            for (int g = 0; g < kGroup; ++g) {
                const typename V::D t = V::Load(row + g * kLanes);
                a0[g] = V::RoundToFloat(V::Add(a0[g], V::Mul(b0, t)));
                a1[g] = V::RoundToFloat(V::Add(a1[g], V::Mul(b1, t)));
                a2[g] = V::RoundToFloat(V::Add(a2[g], V::Mul(b2, t)));
            }
        }
        for (int g = 0; g < kGroup; ++g) {
            V::StoreFloat(sums[0] + k0 + g * kLanes, a0[g]);
            V::StoreFloat(sums[1] + k0 + g * kLanes, a1[g]);
            V::StoreFloat(sums[2] + k0 + g * kLanes, a2[g]);
        }
    }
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
inline void InverseSumsBody(const BlockKernelTables& tables, const float* const coefficients[3], float* const output[3]) {
    constexpr int kLanes = V::kLanes;
    constexpr int kGroup = V::kInverseGroup;
    constexpr int kStep = kLanes * kGroup;
    static_assert(64 % kStep == 0, "a group must divide the block");
    const double c0 = static_cast<double>(0.707f);
    for (int p = 0; p < 3; ++p) {
        const float* coefficient = coefficients[p];
        // The nonzero terms, in the order of the sum.
        int index[64];
        double value[64];
        int terms = 0;
        for (int k = 0; k < 64; ++k) {
            if (coefficient[k] != 0.0f) {
                index[terms] = k;
                value[terms] = static_cast<double>(coefficient[k]);
                ++terms;
            }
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
                        acc[g] = V::RoundToFloat(V::Add(acc[g], V::Mul(c, V::Load(row + g * kLanes))));
                    }
                } else {
                    // u = 0 or v = 0: multiply by C(u), then by C(v), each rounding.
                    const typename V::D cu = V::Set(k < 8 ? c0 : 1.0);
                    const typename V::D cv = V::Set((k & 7) == 0 ? c0 : 1.0);
                    for (int g = 0; g < kGroup; ++g) {
                        const typename V::D term = V::Mul(V::Mul(V::Mul(c, V::Load(row + g * kLanes)), cu), cv);
                        acc[g] = V::RoundToFloat(V::Add(acc[g], term));
                    }
                }
            }
            for (int g = 0; g < kGroup; ++g) V::StoreFloat(output[p] + rc0 + g * kLanes, acc[g]);
        }
    }
}
