// The SSIM pass's kernels and its work on one strip, included once per vector path
// in a namespace of its own (SsimStripPlain.cpp, simd/SsimStripAvx2.cpp,
// simd/SsimStripAvx512.cpp), each file compiled for its instruction set. Every output
// value is its own chain of operations in a fixed order, with no fused multiply-add
// (-ffp-contract=off, -mno-fma), so vector lanes of any width give the same bits.
// Only the per-row sums mix values, in a fixed pattern over the strip. The kernels
// stay functions of their own: their __restrict pointers let the compiler vectorise
// them without overlap checks, which it loses when it inlines them into the strip.

constexpr int kWindow = 2 * kRadius + 1;
constexpr int kChannelY = 3;  // Ssim::Channel::Y
// (K1 L)^2 and (K2 L)^2 with K1 = 0.01, K2 = 0.03, L = 255.
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
// The five filtered quantities: x, y, x^2, y^2, x y.
constexpr int kQuantities = 5;

// Columns [x0, x0 + w) of one picture's memory row as three planar byte rows: blue,
// green, red. A loop of its own per picture, which the compiler turns into byte
// shuffles.
[[gnu::noinline]] void Split(const std::uint8_t* __restrict pixels, int w, std::uint8_t* __restrict planar) {
    std::uint8_t* __restrict blue = planar;
    std::uint8_t* __restrict green = planar + w;
    std::uint8_t* __restrict red = planar + 2 * w;
    for (int i = 0; i < w; ++i) {
        blue[i] = pixels[3 * i];
        green[i] = pixels[3 * i + 1];
        red[i] = pixels[3 * i + 2];
    }
}

// One picture's samples of one channel: w values.
[[gnu::noinline]] void Samples(const std::uint8_t* __restrict planes, int w, int channel, double* __restrict v) {
    if (channel == kChannelY) {
        for (int i = 0; i < w; ++i) v[i] = 0.299 * planes[2 * w + i] + 0.587 * planes[w + i] + 0.114 * planes[i];
    } else {
        const std::uint8_t* c = planes + channel * w;
        for (int i = 0; i < w; ++i) v[i] = c[i];
    }
}

// out[i] = a[i] b[i]: the squares and the cross products.
[[gnu::noinline]] void Products(const double* __restrict a, const double* __restrict b, int w, double* __restrict out) {
    for (int i = 0; i < w; ++i) out[i] = a[i] * b[i];
}

// The window along a row: out[i] = sum over k of w(k) src[i + 5 + k], the symmetric
// pairs added first. Every output is its own sum, so vector lanes change no bit.
[[gnu::noinline]] void Horizontal(const double* __restrict src, int n, const double* __restrict w,
                                  double* __restrict out) {
    for (int i = 0; i < n; ++i) {
        const double* s = src + i + kRadius;
        out[i] = w[0] * s[0] + w[1] * (s[-1] + s[1]) + w[2] * (s[-2] + s[2]) + w[3] * (s[-3] + s[3]) +
                 w[4] * (s[-4] + s[4]) + w[5] * (s[-5] + s[5]);
    }
}

// The window down the columns of 11 filtered rows (r5 the centre).
[[gnu::noinline]] void Vertical(const double* __restrict r0, const double* __restrict r1, const double* __restrict r2,
                                const double* __restrict r3, const double* __restrict r4, const double* __restrict r5,
                                const double* __restrict r6, const double* __restrict r7, const double* __restrict r8,
                                const double* __restrict r9, const double* __restrict r10, int n,
                                const double* __restrict w, double* __restrict mean) {
    for (int i = 0; i < n; ++i) {
        mean[i] = w[0] * r5[i] + w[1] * (r4[i] + r6[i]) + w[2] * (r3[i] + r7[i]) + w[3] * (r2[i] + r8[i]) +
                  w[4] * (r1[i] + r9[i]) + w[5] * (r0[i] + r10[i]);
    }
}

// The same for two neighbouring output rows at once, which share ten of their rows:
// row 0 of the window is r[0..10], row 1 is r[1..11].
[[gnu::noinline]] void Vertical2(const double* const* r, int n, const double* __restrict w, double* __restrict mean0,
                                 double* __restrict mean1) {
    const double* __restrict r0 = r[0];
    const double* __restrict r1 = r[1];
    const double* __restrict r2 = r[2];
    const double* __restrict r3 = r[3];
    const double* __restrict r4 = r[4];
    const double* __restrict r5 = r[5];
    const double* __restrict r6 = r[6];
    const double* __restrict r7 = r[7];
    const double* __restrict r8 = r[8];
    const double* __restrict r9 = r[9];
    const double* __restrict r10 = r[10];
    const double* __restrict r11 = r[11];
    for (int i = 0; i < n; ++i) {
        mean0[i] = w[0] * r5[i] + w[1] * (r4[i] + r6[i]) + w[2] * (r3[i] + r7[i]) + w[3] * (r2[i] + r8[i]) +
                   w[4] * (r1[i] + r9[i]) + w[5] * (r0[i] + r10[i]);
        mean1[i] = w[0] * r6[i] + w[1] * (r5[i] + r7[i]) + w[2] * (r4[i] + r8[i]) + w[3] * (r3[i] + r9[i]) +
                   w[4] * (r2[i] + r10[i]) + w[5] * (r1[i] + r11[i]);
    }
}

// The SSIM of each position from its five local moments.
[[gnu::noinline]] void Index(const double* __restrict mx, const double* __restrict my, const double* __restrict mxx,
                             const double* __restrict myy, const double* __restrict mxy, int n,
                             double* __restrict out) {
    for (int i = 0; i < n; ++i) {
        const double vx = mxx[i] - mx[i] * mx[i];
        const double vy = myy[i] - my[i] * my[i];
        const double vxy = mxy[i] - mx[i] * my[i];
        out[i] = ((2.0 * mx[i] * my[i] + kC1) * (2.0 * vxy + kC2)) /
                 ((mx[i] * mx[i] + my[i] * my[i] + kC1) * (vx + vy + kC2));
    }
}

// Filtered rows kept: the window's 11 and one more, for two output rows at once.
constexpr int kRingRows = kWindow + 1;

// Working rows of one thread, kept from item to item. The filtered quantities of a
// row: the reference's x and x^2 (computed once for all test pictures), then per test
// picture y, y^2 and x y.
struct Scratch {
    std::vector<std::uint8_t> planar;  // the strip's rows of all pictures, planar
    std::vector<double> in;            // the quantities of one input row of one channel
    std::vector<double> ring;          // per row slot the filtered quantities
    std::vector<double> moments;       // the local moments of two output rows
    std::vector<double> values;        // one output row's SSIM
};

// Output rows [o0, o1) and columns [c0, c0 + n) of the maps (row o, column c centred
// on memory row o + 5, column c + 5), every channel and test picture of the job.
void Run(const Job& job, int o0, int o1, int strip) {
    thread_local Scratch scratch;
    const int c0 = strip * kColumns;
    const int n = c0 + kColumns < job.cols ? kColumns : job.cols - c0;
    const int w = n + 2 * kRadius;
    const double* weights = job.weights;
    const int pictures = 1 + job.tests;
    const int quantities = 2 + 3 * job.tests;
    const std::size_t rowBytes = static_cast<std::size_t>(3) * pictures * w;
    const std::size_t ringRows = static_cast<std::size_t>(quantities) * n;
    const int inputRows = o1 - o0 + 2 * kRadius;
    scratch.planar.resize(rowBytes * inputRows);
    scratch.in.resize(static_cast<std::size_t>(quantities) * w);
    scratch.ring.resize(static_cast<std::size_t>(kRingRows) * ringRows);
    scratch.moments.resize(2 * ringRows);
    scratch.values.resize(n);
    double* in = scratch.in.data();
    auto planar = [&](int row) { return scratch.planar.data() + static_cast<std::size_t>(row - o0) * rowBytes; };
    auto slot = [&](int row) { return scratch.ring.data() + static_cast<std::size_t>(row % kRingRows) * ringRows; };
    for (int row = o0; row < o1 + 2 * kRadius; ++row) {
        std::uint8_t* planes = planar(row);
        Split(job.a.Pixel(c0, row), w, planes);
        for (int t = 0; t < job.tests; ++t)
            Split(job.b[t]->Pixel(c0, row), w, planes + static_cast<std::size_t>(3) * (1 + t) * w);
    }
    // One output row's SSIM values into its strip sum (and the map).
    auto finish = [&](int t, int ch, int o, const double* values) {
        // Four running sums in a fixed pattern, then added in a fixed order.
        double acc[4] = {0.0, 0.0, 0.0, 0.0};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int k = 0; k < 4; ++k) acc[k] += values[i + k];
        for (; i < n; ++i) acc[0] += values[i];
        (*job.sums)[(static_cast<std::size_t>(t) * job.count + ch) * job.strips + strip][o] =
            (acc[0] + acc[1]) + (acc[2] + acc[3]);
        if (job.map != nullptr) {
            for (int x = 0; x < n; ++x) job.map[static_cast<std::size_t>(o) * job.cols + c0 + x] = values[x];
        }
    };
    // The SSIM of every test picture for one output row from its moments m.
    auto index = [&](int ch, int o, const double* m) {
        for (int t = 0; t < job.tests; ++t) {
            const double* mt = m + static_cast<std::size_t>(2 + 3 * t) * n;
            Index(m, mt, m + n, mt + n, mt + 2 * n, n, scratch.values.data());
            finish(t, ch, o, scratch.values.data());
        }
    };
    for (int ch = 0; ch < job.count; ++ch) {
        const int channel = job.channels[ch];
        for (int row = o0; row < o1 + 2 * kRadius; ++row) {
            const std::uint8_t* planes = planar(row);
            Samples(planes, w, channel, in);
            Products(in, in, w, in + w);
            for (int t = 0; t < job.tests; ++t) {
                double* y = in + static_cast<std::size_t>(2 + 3 * t) * w;
                Samples(planes + static_cast<std::size_t>(3) * (1 + t) * w, w, channel, y);
                Products(y, y, w, y + w);
                Products(in, y, w, y + 2 * w);
            }
            double* filtered = slot(row);
            for (int q = 0; q < quantities; ++q) Horizontal(in + q * w, n, weights, filtered + q * n);
            // Output rows go in pairs (o - 1, o) once row o's window is complete; a last
            // single row goes alone.
            const int o = row - 2 * kRadius;
            if (o < o0) continue;
            const bool pair = (o - o0) % 2 == 1;
            const bool last = o == o1 - 1;
            if (!pair && !last) continue;
            double* m0 = scratch.moments.data();
            double* m1 = m0 + ringRows;
            if (pair) {
                for (int q = 0; q < quantities; ++q) {
                    const double* r[kWindow + 1];
                    for (int k = 0; k <= kWindow; ++k) r[k] = slot(o - 1 + k) + q * n;
                    Vertical2(r, n, weights, m0 + q * n, m1 + q * n);
                }
                index(ch, o - 1, m0);
                index(ch, o, m1);
            } else {
                for (int q = 0; q < quantities; ++q) {
                    const double* r[kWindow];
                    for (int k = 0; k < kWindow; ++k) r[k] = slot(o + k) + q * n;
                    Vertical(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], n, weights, m0 + q * n);
                }
                index(ch, o, m0);
            }
        }
    }
}
