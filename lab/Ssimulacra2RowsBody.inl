// The SSIMULACRA 2.1 pass's kernels (Ssimulacra2Rows.h), written once and included
// once per vector path in an unnamed namespace (MetricKernelsPlain.cpp,
// simd/MetricKernelsAvx2.cpp, simd/MetricKernelsAvx512.cpp), each file compiled for its
// instruction set; the compiler vectorises the loops over the 16 values of a pixel
// and over a strip's values.
//
// The published tool computes in float with fused multiply-adds in its colour
// conversion and its blur (on processors that have them), and at the coarse scales
// the SSIM error is mostly the rounding of its variances (a difference of two nearly
// equal blurred values, over a constant of 0.0009), clamped at zero: another rounding
// moves the score by a few hundredths. So these kernels round where it rounds: the
// same fused operations (C's fmaf: one rounding, a hardware instruction on the wide
// paths or the C library's correctly rounded function on the plain one), the same
// nesting, the blur along x unrolled over four outputs as it unrolls it, and
// -ffp-contract=off keeps the compiler from fusing anything else. Every value is its
// own chain of operations, so every path gives the same bits. Nothing from the
// standard library but C's fmaf is used here (an inline library function compiled for
// a wide instruction set could otherwise be picked by the linker for every caller).

namespace ssimulacra2 {

namespace rows = Ssimulacra2Rows;

// The cube root of x >= 0 plus `add`: an estimate of x^(-1/3) from the exponent bits,
// four Newton steps on it, then x * r^2.
inline float CubeRootPlus(float x, float add) {
    std::uint32_t bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    const std::uint32_t guess = bits == 0 ? 0u : 0x54800000u - (bits >> 23) * 0x002AAAAAu;
    float r;
    __builtin_memcpy(&r, &guess, sizeof r);
    const float third = 1.0f / 3;
    const float fourThirds = 4.0f / 3;
    const float xThird = third * x;
    for (int i = 0; i < 3; ++i) {
        const float r2 = r * r;
        r = fmaf(-xThird, r2 * r2, fourThirds * r);
    }
    float r2 = r * r;
    r = fmaf(third, fmaf(-x, r2 * r2, r), r);
    r2 = r * r;
    return fmaf(r2, x, add);
}

// Row y of both pictures (linear r, g, b per pixel) to X, Y, B, the 15 values per
// pixel (into `values`, padded as Ssimulacra2Rows.h says) and the ring's raw row.
// `planes` holds 6 * width floats. In passes over whole rows, so that each vectorises.
void MakeValues(const rows::Sweep& s, int y, const float* a, const float* b, float* values, float* planes) {
    const rows::Coefficients& g = *s.g;
    const int w = s.width;
    float* raw = s.raw + static_cast<std::size_t>(y % s.ring) * w * rows::kRawLanes;
    for (int i = 0; i < rows::kPadLeft * rows::kLanes; ++i) values[i] = 0.0f;
    float* tail = values + static_cast<std::size_t>(rows::kPadLeft + w) * rows::kLanes;
    for (int i = 0; i < rows::kPadRight * rows::kLanes; ++i) tail[i] = 0.0f;
    // The opsin mixes, then their cube roots, plane by plane: planes[3p + k].
    for (int p = 0; p < 2; ++p) {
        const float* rgb = p == 0 ? a : b;
        for (int k = 0; k < 3; ++k) {
            float* out = planes + static_cast<std::size_t>(3 * p + k) * w;
            const float m0 = g.mix[k][0], m1 = g.mix[k][1], m2 = g.mix[k][2], bias = g.bias;
            for (int x = 0; x < w; ++x) {
                const float mixed = fmaf(m0, rgb[3 * x], fmaf(m1, rgb[3 * x + 1], fmaf(m2, rgb[3 * x + 2], bias)));
                out[x] = mixed < 0.0f ? 0.0f : mixed;
            }
        }
    }
    const float add = g.negBiasRoot;
    for (int i = 0; i < 6 * w; ++i) planes[i] = CubeRootPlus(planes[i], add);
    // X, Y, B shifted and scaled to about 0..1: X * 14 + 0.42, Y + 0.01, B - Y + 0.55.
    for (int p = 0; p < 2; ++p) {
        float* l = planes + static_cast<std::size_t>(3 * p) * w;
        float* m = l + w;
        float* c = m + w;
        for (int x = 0; x < w; ++x) {
            const float xv = 0.5f * (l[x] - m[x]);
            const float yv = 0.5f * (l[x] + m[x]);
            l[x] = xv * 14.0f + 0.42f;
            m[x] = yv + 0.01f;
            c[x] = (c[x] - yv) + 0.55f;
        }
    }
    for (int x = 0; x < w; ++x) {
        float* v = values + static_cast<std::size_t>(rows::kPadLeft + x) * rows::kLanes;
        float* r = raw + static_cast<std::size_t>(x) * rows::kRawLanes;
        for (int c = 0; c < 3; ++c) {
            const float va = planes[static_cast<std::size_t>(c) * w + x];
            const float vb = planes[static_cast<std::size_t>(3 + c) * w + x];
            v[5 * c + 0] = va * va;
            v[5 * c + 1] = vb * vb;
            v[5 * c + 2] = va * vb;
            v[5 * c + 3] = va;
            v[5 * c + 4] = vb;
            r[c] = va;
            r[3 + c] = vb;
        }
        v[15] = 0.0f;
        r[6] = 0.0f;
        r[7] = 0.0f;
    }
}

// The blur along x keeps, per recursion f, its last two outputs for each of the 16
// values of a pixel.
struct AlongXState {
    float prev[3][rows::kLanes];
    float prev2[3][rows::kLanes];
};

// One output at a time (the row's ends): inputs at x[n - 6] and x[n + 4]; out may be
// null (the steps before the first output).
inline void AlongXOne(const float* behind, const float* ahead, const rows::Coefficients& g, AlongXState& st,
                      float* out) {
    constexpr int L = rows::kLanes;
    float in[L], acc[L];
    for (int k = 0; k < L; ++k) in[k] = behind[k] + ahead[k];
    // The three outputs add up as y1 + (y3 + y5): the last recursion first.
    for (int f = 2; f >= 0; --f) {
        const float mi = g.mulIn[f][0], mp = g.mulPrev[f][0], mp2 = g.mulPrev2[f][0];
        float* prev = st.prev[f];
        float* prev2 = st.prev2[f];
        for (int k = 0; k < L; ++k) {
            float v = in[k] * mi;
            v = fmaf(mp2, prev2[k], v);
            prev2[k] = prev[k];
            v = fmaf(mp, prev[k], v);
            prev[k] = v;
            acc[k] = f == 2 ? v : v + acc[k];
        }
    }
    if (out != nullptr) __builtin_memcpy(out, acc, sizeof acc);
}

// Four outputs n .. n + 3 at once, each from the four inputs and the two outputs
// before the group.
inline void AlongXFour(const float* behind, const float* ahead, const rows::Coefficients& g, AlongXState& st,
                       float* out) {
    constexpr int L = rows::kLanes;
    float in[4][L], acc[4][L];
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < L; ++k) in[j][k] = behind[j * L + k] + ahead[j * L + k];
    for (int f = 2; f >= 0; --f) {
        const float* m = g.mulIn[f];
        const float* mp = g.mulPrev[f];
        const float* mp2 = g.mulPrev2[f];
        float* prev = st.prev[f];
        float* prev2 = st.prev2[f];
        for (int k = 0; k < L; ++k) {
            const float s0 = in[0][k], s1 = in[1][k], s2 = in[2][k], s3 = in[3][k];
            float o0 = s0 * m[0];
            float o1 = fmaf(m[0], s1, s0 * m[1]);
            float o2 = fmaf(m[0], s2, fmaf(m[1], s1, s0 * m[2]));
            float o3 = fmaf(m[0], s3, fmaf(m[1], s2, fmaf(m[2], s1, s0 * m[3])));
            const float p2 = prev2[k];
            const float p1 = prev[k];
            o0 = fmaf(mp[0], p1, fmaf(mp2[0], p2, o0));
            o1 = fmaf(mp[1], p1, fmaf(mp2[1], p2, o1));
            o2 = fmaf(mp[2], p1, fmaf(mp2[2], p2, o2));
            o3 = fmaf(mp[3], p1, fmaf(mp2[3], p2, o3));
            prev2[k] = o2;
            prev[k] = o3;
            acc[0][k] = f == 2 ? o0 : o0 + acc[0][k];
            acc[1][k] = f == 2 ? o1 : o1 + acc[1][k];
            acc[2][k] = f == 2 ? o2 : o2 + acc[2][k];
            acc[3][k] = f == 2 ? o3 : o3 + acc[3][k];
        }
    }
    __builtin_memcpy(out, acc, sizeof acc);
}

// Row y: made and blurred along x into the ring. `values` holds
// (width + kPadLeft + kPadRight) * kLanes floats and `planes` 6 * width.
void Ssimulacra2Row(const rows::Sweep& s, int y, const float* a, const float* b, float* values, float* planes) {
    MakeValues(s, y, a, b, values, planes);
    const rows::Coefficients& g = *s.g;
    const int w = s.width;
    constexpr int L = rows::kLanes;
    float* out = s.blurred + static_cast<std::size_t>(y % s.ring) * w * L;
    const float* base = values + rows::kPadLeft * L;
    AlongXState st{};
    // Single steps up to the first group boundary at 8, groups of four while all
    // their inputs are inside the row, single steps to the end.
    int n = rows::kFirst;
    const int singlesEnd = w < 8 ? w : 8;
    for (; n < singlesEnd; ++n)
        AlongXOne(base + (n - rows::kBehind) * L, base + (n + rows::kAhead) * L, g, st,
                  n >= 0 ? out + static_cast<std::size_t>(n) * L : nullptr);
    for (; n < w - rows::kAhead - 3; n += 4)
        AlongXFour(base + (n - rows::kBehind) * L, base + (n + rows::kAhead) * L, g, st,
                   out + static_cast<std::size_t>(n) * L);
    for (; n < w; ++n)
        AlongXOne(base + (n - rows::kBehind) * L, base + (n + rows::kAhead) * L, g, st,
                  out + static_cast<std::size_t>(n) * L);
}

// One step along y over `count` values: y = n2 in - (d1 y[-1] + y[-2]), fused as
// n2 in + (-d1 y[-1] - y[-2]); out gets y1 + (y3 + y5).
inline void AlongY(const float* top, const float* bottom, float* p, int count, const rows::Coefficients& g,
                   float* out) {
    alignas(64) float in[rows::kStrip * rows::kLanes];
    for (int k = 0; k < count; ++k) in[k] = top[k] + bottom[k];
    for (int f = 2; f >= 0; --f) {
        float* p1 = p + 2 * f * count;
        float* p2 = p1 + count;
        const float n2 = g.n2[f];
        const float d1 = -g.d1[f];
        if (f == 2) {
            for (int k = 0; k < count; ++k) {
                const float y = fmaf(n2, in[k], fmaf(d1, p1[k], -p2[k]));
                p2[k] = p1[k];
                p1[k] = y;
                out[k] = y;
            }
        } else {
            for (int k = 0; k < count; ++k) {
                const float y = fmaf(n2, in[k], fmaf(d1, p1[k], -p2[k]));
                p2[k] = p1[k];
                p1[k] = y;
                out[k] = y + out[k];
            }
        }
    }
}

constexpr float kC2 = 0.0009f;

// max(v, 0) and |v| by the sign bit, without a branch (so the loops around them
// vectorise); -0 becomes 0, which adds the same.
inline double ZeroIfNegative(double v) {
    std::int64_t bits;
    __builtin_memcpy(&bits, &v, sizeof bits);
    bits &= ~(bits >> 63);
    __builtin_memcpy(&v, &bits, sizeof v);
    return v;
}

inline float Magnitude(float v) {
    std::uint32_t bits;
    __builtin_memcpy(&bits, &v, sizeof bits);
    bits &= 0x7FFFFFFFu;
    __builtin_memcpy(&v, &bits, sizeof v);
    return v;
}

inline double Fourth(double v) {
    v *= v;
    return v * v;
}

// Steps n0 .. n1 - 1 of strip j's blur along y; the steps from 0 on add map rows.
void Ssimulacra2Strip(const rows::Sweep& s, int j, int n0, int n1) {
    constexpr int L = rows::kLanes;
    const int w = s.width;
    const int h = s.height;
    const int x0 = j * rows::kStrip;
    const int pixels = w - x0 < rows::kStrip ? w - x0 : rows::kStrip;
    const int count = pixels * L;
    alignas(64) float p[6 * rows::kStrip * L];
    alignas(64) float out[rows::kStrip * L];
    float* saved = s.state + static_cast<std::size_t>(j) * 6 * rows::kStrip * L;
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < count; ++k) p[f * count + k] = saved[f * rows::kStrip * L + k];
    double* sums = s.totals + static_cast<std::size_t>(j) * rows::kSums;
    const rows::Coefficients& g = *s.g;
    const std::size_t rowFloats = static_cast<std::size_t>(w) * L;
    for (int n = n0; n < n1; ++n) {
        const int top = n - rows::kBehind;
        const int bottom = n + rows::kAhead;
        const float* t = top >= 0 ? s.blurred + (top % s.ring) * rowFloats + static_cast<std::size_t>(x0) * L : s.zeros;
        const float* b =
            bottom < h ? s.blurred + (bottom % s.ring) * rowFloats + static_cast<std::size_t>(x0) * L : s.zeros;
        AlongY(t, b, p, count, g, out);
        if (n < 0) continue;
        const float* raw = s.raw + static_cast<std::size_t>(n % s.ring) * w * rows::kRawLanes +
                           static_cast<std::size_t>(x0) * rows::kRawLanes;
        for (int c = 0; c < 3; ++c) {
            // The channel's values side by side first, so that the loop over the
            // pixels vectorises.
            alignas(64) float v[7][rows::kStrip];
            for (int x = 0; x < pixels; ++x) {
                for (int i = 0; i < 5; ++i) v[i][x] = out[x * L + 5 * c + i];
                v[5][x] = raw[x * rows::kRawLanes + c];
                v[6][x] = raw[x * rows::kRawLanes + 3 + c];
            }
            alignas(64) double ssim[rows::kStrip], ringing[rows::kStrip], blur[rows::kStrip];
            for (int x = 0; x < pixels; ++x) {
                const float s11 = v[0][x], s22 = v[1][x], s12 = v[2][x], mu1 = v[3][x], mu2 = v[4][x];
                const float mu11 = mu1 * mu1;
                const float mu22 = mu2 * mu2;
                const float mu12 = mu1 * mu2;
                // The luminance term is 1 - (mu1 - mu2)^2, without the usual division
                // by mu1^2 + mu2^2: the values are perceptual already, so errors in
                // the darks weigh as much as in the brights. The subtraction from 1
                // runs in double and rounds to float.
                const float numM = static_cast<float>(1.0 - static_cast<double>((mu1 - mu2) * (mu1 - mu2)));
                const float numS = 2.0f * (s12 - mu12) + kC2;
                const float denS = (s11 - mu11) + (s22 - mu22) + kC2;
                const double e = 1.0 - static_cast<double>(numM * numS / denS);
                ssim[x] = ZeroIfNegative(e);
                // Above 0: the distorted picture has detail where the original is
                // smooth (ringing, blocking); below 0: detail the original has and the
                // distorted one lost (blur).
                const float da = v[5][x] - mu1;
                const float db = v[6][x] - mu2;
                const double edge =
                    (1.0 + static_cast<double>(Magnitude(db))) / (1.0 + static_cast<double>(Magnitude(da))) - 1.0;
                ringing[x] = ZeroIfNegative(edge);
                blur[x] = ZeroIfNegative(-edge);
            }
            // Each total adds its pixels in order, row after row.
            double* t6 = sums + 6 * c;
            for (int x = 0; x < pixels; ++x) {
                t6[0] += ssim[x];
                t6[1] += Fourth(ssim[x]);
                t6[2] += ringing[x];
                t6[3] += Fourth(ringing[x]);
                t6[4] += blur[x];
                t6[5] += Fourth(blur[x]);
            }
            if (s.maps[c][0] != nullptr) {
                const std::size_t at = static_cast<std::size_t>(n) * w + x0;
                for (int x = 0; x < pixels; ++x) {
                    s.maps[c][0][at + x] = static_cast<float>(ssim[x]);
                    s.maps[c][1][at + x] = static_cast<float>(ringing[x]);
                    s.maps[c][2][at + x] = static_cast<float>(blur[x]);
                }
            }
        }
    }
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < count; ++k) saved[f * rows::kStrip * L + k] = p[f * count + k];
}

}  // namespace ssimulacra2
