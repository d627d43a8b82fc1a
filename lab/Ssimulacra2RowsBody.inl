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
void MakeValues(const rows::Sweep& s, int y, const float* a, const float* b, float* values) {
    const rows::Coefficients& g = *s.g;
    const int w = s.width;
    float* raw = s.raw + static_cast<std::size_t>(y % s.ring) * w * rows::kRawLanes;
    for (int i = 0; i < rows::kPadLeft * rows::kLanes; ++i) values[i] = 0.0f;
    float* tail = values + static_cast<std::size_t>(rows::kPadLeft + w) * rows::kLanes;
    for (int i = 0; i < rows::kPadRight * rows::kLanes; ++i) tail[i] = 0.0f;
    for (int x = 0; x < w; ++x) {
        float xyb[2][3];
        for (int p = 0; p < 2; ++p) {
            const float* rgb = (p == 0 ? a : b) + 3 * x;
            float c[3];
            for (int k = 0; k < 3; ++k) {
                float mixed = fmaf(g.mix[k][0], rgb[0], fmaf(g.mix[k][1], rgb[1], fmaf(g.mix[k][2], rgb[2], g.bias)));
                mixed = mixed < 0.0f ? 0.0f : mixed;
                c[k] = CubeRootPlus(mixed, g.negBiasRoot);
            }
            const float xv = 0.5f * (c[0] - c[1]);
            const float yv = 0.5f * (c[0] + c[1]);
            // Shifted and scaled to about 0..1: X * 14 + 0.42, Y + 0.01, B - Y + 0.55.
            xyb[p][0] = xv * 14.0f + 0.42f;
            xyb[p][1] = yv + 0.01f;
            xyb[p][2] = (c[2] - yv) + 0.55f;
        }
        float* v = values + static_cast<std::size_t>(rows::kPadLeft + x) * rows::kLanes;
        float* r = raw + static_cast<std::size_t>(x) * rows::kRawLanes;
        for (int c = 0; c < 3; ++c) {
            const float va = xyb[0][c];
            const float vb = xyb[1][c];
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

// The blur along x, one output at a time (the row's ends): inputs at x[n - 6] and
// x[n + 4]; out may be null (the steps before the first output).
inline void AlongXOne(const float* behind, const float* ahead, const rows::Coefficients& g, float (*prev)[rows::kLanes],
                      float (*prev2)[rows::kLanes], float* out) {
    for (int k = 0; k < rows::kLanes; ++k) {
        const float in = behind[k] + ahead[k];
        float o[3];
        for (int f = 0; f < 3; ++f) {
            float v = in * g.mulIn[f][0];
            v = fmaf(g.mulPrev2[f][0], prev2[f][k], v);
            prev2[f][k] = prev[f][k];
            v = fmaf(g.mulPrev[f][0], prev[f][k], v);
            prev[f][k] = v;
            o[f] = v;
        }
        if (out != nullptr) out[k] = o[0] + (o[1] + o[2]);
    }
}

// Four outputs n .. n + 3 at once, each from the four inputs and the two outputs
// before the group.
inline void AlongXFour(const float* behind, const float* ahead, const rows::Coefficients& g,
                       float (*prev)[rows::kLanes], float (*prev2)[rows::kLanes], float* out) {
    constexpr int L = rows::kLanes;
    for (int k = 0; k < L; ++k) {
        const float s0 = behind[k] + ahead[k];
        const float s1 = behind[L + k] + ahead[L + k];
        const float s2 = behind[2 * L + k] + ahead[2 * L + k];
        const float s3 = behind[3 * L + k] + ahead[3 * L + k];
        float o[4][3];
        for (int f = 0; f < 3; ++f) {
            const float* m = g.mulIn[f];
            float o0 = s0 * m[0];
            float o1 = fmaf(m[0], s1, s0 * m[1]);
            float o2 = fmaf(m[0], s2, fmaf(m[1], s1, s0 * m[2]));
            float o3 = fmaf(m[0], s3, fmaf(m[1], s2, fmaf(m[2], s1, s0 * m[3])));
            const float p2 = prev2[f][k];
            const float p1 = prev[f][k];
            o0 = fmaf(g.mulPrev[f][0], p1, fmaf(g.mulPrev2[f][0], p2, o0));
            o1 = fmaf(g.mulPrev[f][1], p1, fmaf(g.mulPrev2[f][1], p2, o1));
            o2 = fmaf(g.mulPrev[f][2], p1, fmaf(g.mulPrev2[f][2], p2, o2));
            o3 = fmaf(g.mulPrev[f][3], p1, fmaf(g.mulPrev2[f][3], p2, o3));
            prev2[f][k] = o2;
            prev[f][k] = o3;
            o[0][f] = o0;
            o[1][f] = o1;
            o[2][f] = o2;
            o[3][f] = o3;
        }
        for (int j = 0; j < 4; ++j) out[j * L + k] = o[j][0] + (o[j][1] + o[j][2]);
    }
}

// Row y: made and blurred along x into the ring. `values` holds
// (width + kPadLeft + kPadRight) * kLanes floats.
void Ssimulacra2Row(const rows::Sweep& s, int y, const float* a, const float* b, float* values) {
    MakeValues(s, y, a, b, values);
    const rows::Coefficients& g = *s.g;
    const int w = s.width;
    constexpr int L = rows::kLanes;
    float* out = s.blurred + static_cast<std::size_t>(y % s.ring) * w * L;
    const float* base = values + rows::kPadLeft * L;
    float prev[3][L] = {};
    float prev2[3][L] = {};
    // Single steps up to the first group boundary at 8, groups of four while all
    // their inputs are inside the row, single steps to the end.
    int n = rows::kFirst;
    const int singlesEnd = w < 8 ? w : 8;
    for (; n < singlesEnd; ++n)
        AlongXOne(base + (n - rows::kBehind) * L, base + (n + rows::kAhead) * L, g, prev, prev2,
                  n >= 0 ? out + static_cast<std::size_t>(n) * L : nullptr);
    for (; n < w - rows::kAhead - 3; n += 4)
        AlongXFour(base + (n - rows::kBehind) * L, base + (n + rows::kAhead) * L, g, prev, prev2,
                   out + static_cast<std::size_t>(n) * L);
    for (; n < w; ++n)
        AlongXOne(base + (n - rows::kBehind) * L, base + (n + rows::kAhead) * L, g, prev, prev2,
                  out + static_cast<std::size_t>(n) * L);
}

// One step along y over `count` values: y = n2 in - (d1 y[-1] + y[-2]), fused as
// n2 in + (-d1 y[-1] - y[-2]).
inline void AlongY(const float* top, const float* bottom, float* p, int count, const rows::Coefficients& g,
                   float* out) {
    float* p1a = p;
    float* p2a = p + count;
    float* p1b = p + 2 * count;
    float* p2b = p + 3 * count;
    float* p1c = p + 4 * count;
    float* p2c = p + 5 * count;
    const float n2a = g.n2[0], n2b = g.n2[1], n2c = g.n2[2];
    const float d1a = -g.d1[0], d1b = -g.d1[1], d1c = -g.d1[2];
    for (int k = 0; k < count; ++k) {
        const float in = top[k] + bottom[k];
        const float ya = fmaf(n2a, in, fmaf(d1a, p1a[k], -p2a[k]));
        const float yb = fmaf(n2b, in, fmaf(d1b, p1b[k], -p2b[k]));
        const float yc = fmaf(n2c, in, fmaf(d1c, p1c[k], -p2c[k]));
        p2a[k] = p1a[k];
        p1a[k] = ya;
        p2b[k] = p1b[k];
        p1b[k] = yb;
        p2c[k] = p1c[k];
        p1c[k] = yc;
        if (out != nullptr) out[k] = ya + (yb + yc);
    }
}

constexpr float kC2 = 0.0009f;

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
        if (n < 0) {
            AlongY(t, b, p, count, g, nullptr);
            continue;
        }
        AlongY(t, b, p, count, g, out);
        const float* raw = s.raw + static_cast<std::size_t>(n % s.ring) * w * rows::kRawLanes +
                           static_cast<std::size_t>(x0) * rows::kRawLanes;
        for (int x = 0; x < pixels; ++x) {
            for (int c = 0; c < 3; ++c) {
                const float* m = out + x * L + 5 * c;
                const float s11 = m[0], s22 = m[1], s12 = m[2], mu1 = m[3], mu2 = m[4];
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
                double ssim = 1.0 - static_cast<double>(numM * numS / denS);
                ssim = ssim > 0.0 ? ssim : 0.0;
                // Above 0: the distorted picture has detail where the original is
                // smooth (ringing, blocking); below 0: detail the original has and the
                // distorted one lost (blur).
                const float da = raw[x * rows::kRawLanes + c] - mu1;
                const float db = raw[x * rows::kRawLanes + 3 + c] - mu2;
                const double edge =
                    (1.0 + static_cast<double>(db < 0.0f ? -db : db)) / (1.0 + static_cast<double>(da < 0.0f ? -da : da)) -
                    1.0;
                const double ringing = edge > 0.0 ? edge : 0.0;
                const double blur = -edge > 0.0 ? -edge : 0.0;
                double* t6 = sums + 6 * c;
                t6[0] += ssim;
                t6[1] += Fourth(ssim);
                t6[2] += ringing;
                t6[3] += Fourth(ringing);
                t6[4] += blur;
                t6[5] += Fourth(blur);
                if (s.maps[c][0] != nullptr) {
                    const std::size_t at = static_cast<std::size_t>(n) * w + x0 + x;
                    s.maps[c][0][at] = static_cast<float>(ssim);
                    s.maps[c][1][at] = static_cast<float>(ringing);
                    s.maps[c][2][at] = static_cast<float>(blur);
                }
            }
        }
    }
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < count; ++k) saved[f * rows::kStrip * L + k] = p[f * count + k];
}

}  // namespace ssimulacra2
