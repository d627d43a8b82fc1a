#include "lab/Ssim.h"

#include <cmath>
#include <cstdint>

#include "codec/CWorkerPool.h"
#include "codec/CodecExecution.h"

namespace {

constexpr int kRadius = Ssim::kWindow / 2;
// (K1 L)^2 and (K2 L)^2 with K1 = 0.01, K2 = 0.03, L = 255.
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
// Output rows per work item: a fixed split, so the row sums never depend on threads.
constexpr int kRowsPerItem = 256;
// The five filtered quantities: x, y, x^2, y^2, x y.
constexpr int kQuantities = 5;

// The Gaussian window along one axis, exp(-x^2 / (2 sigma^2)) for x = -5..5 with
// sigma = 1.5, normalised to sum 1, as scipy's gaussian_filter builds it; the 2-D
// window is the product of two of these. Held from the centre out: w[0] for x = 0.
struct Weights {
    double w[kRadius + 1];
    Weights() {
        double raw[2 * kRadius + 1];
        double sum = 0.0;
        for (int i = 0; i < 2 * kRadius + 1; ++i) {
            const double x = i - kRadius;
            raw[i] = std::exp(-0.5 / (1.5 * 1.5) * x * x);
            sum += raw[i];
        }
        for (int k = 0; k <= kRadius; ++k) w[k] = raw[kRadius + k] / sum;
    }
};

const Weights& TheWeights() {
    static const Weights weights;
    return weights;
}

// Columns [x0, x0 + w) of one picture's memory row as three planar byte rows: blue,
// green, red. A loop of its own per picture, which the compiler turns into byte
// shuffles.
__attribute__((target_clones("avx512f", "avx2", "default"))) void Split(const std::uint8_t* __restrict pixels, int w,
                                                               std::uint8_t* __restrict planar) {
    std::uint8_t* __restrict blue = planar;
    std::uint8_t* __restrict green = planar + w;
    std::uint8_t* __restrict red = planar + 2 * w;
    for (int i = 0; i < w; ++i) {
        blue[i] = pixels[3 * i];
        green[i] = pixels[3 * i + 1];
        red[i] = pixels[3 * i + 2];
    }
}

// Columns [x0, x0 + w) of a memory row of both pictures as six planar byte rows:
// blue, green, red of a, then of b.
void Deinterleave(const PixelBuffer& a, const PixelBuffer& b, int y, int x0, int w, std::uint8_t* planar) {
    Split(a.Pixel(x0, y), w, planar);
    Split(b.Pixel(x0, y), w, planar + 3 * w);
}

// One channel's samples of both pictures, their squares and cross product: five rows
// of w values at `in`.
__attribute__((target_clones("avx512f", "avx2", "default"))) void LoadRow(const std::uint8_t* __restrict planar, int w,
                                                                  int channel, double* __restrict in) {
    double* x = in;
    double* yv = in + w;
    if (channel == static_cast<int>(Ssim::Channel::Y)) {
        const std::uint8_t* ab = planar;
        const std::uint8_t* bb = planar + 3 * w;
        for (int i = 0; i < w; ++i) {
            x[i] = 0.299 * ab[2 * w + i] + 0.587 * ab[w + i] + 0.114 * ab[i];
            yv[i] = 0.299 * bb[2 * w + i] + 0.587 * bb[w + i] + 0.114 * bb[i];
        }
    } else {
        const std::uint8_t* ca = planar + channel * w;
        const std::uint8_t* cb = planar + (3 + channel) * w;
        for (int i = 0; i < w; ++i) {
            x[i] = ca[i];
            yv[i] = cb[i];
        }
    }
    double* xx = in + 2 * w;
    double* yy = in + 3 * w;
    double* xy = in + 4 * w;
    for (int i = 0; i < w; ++i) {
        xx[i] = x[i] * x[i];
        yy[i] = yv[i] * yv[i];
        xy[i] = x[i] * yv[i];
    }
}

// The window along a row: out[i] = sum over k of w(k) src[i + 5 + k], the symmetric
// pairs added first. Every output is its own sum, so vector lanes change no bit.
__attribute__((target_clones("avx512f", "avx2", "default"))) void Horizontal(const double* __restrict src, int n,
                                                                     const double* __restrict w,
                                                                     double* __restrict out) {
    for (int i = 0; i < n; ++i) {
        const double* s = src + i + kRadius;
        out[i] = w[0] * s[0] + w[1] * (s[-1] + s[1]) + w[2] * (s[-2] + s[2]) + w[3] * (s[-3] + s[3]) +
                 w[4] * (s[-4] + s[4]) + w[5] * (s[-5] + s[5]);
    }
}

// The window down the columns of 11 filtered rows (r5 the centre).
__attribute__((target_clones("avx512f", "avx2", "default"))) void Vertical(
    const double* __restrict r0, const double* __restrict r1, const double* __restrict r2,
    const double* __restrict r3, const double* __restrict r4, const double* __restrict r5,
    const double* __restrict r6, const double* __restrict r7, const double* __restrict r8,
    const double* __restrict r9, const double* __restrict r10, int n, const double* __restrict w,
    double* __restrict mean) {
    for (int i = 0; i < n; ++i) {
        mean[i] = w[0] * r5[i] + w[1] * (r4[i] + r6[i]) + w[2] * (r3[i] + r7[i]) + w[3] * (r2[i] + r8[i]) +
                  w[4] * (r1[i] + r9[i]) + w[5] * (r0[i] + r10[i]);
    }
}

// The same for two neighbouring output rows at once, which share ten of their rows:
// row 0 of the window is r[0..10], row 1 is r[1..11].
__attribute__((target_clones("avx512f", "avx2", "default"))) void Vertical2(const double* const* r, int n, const double* __restrict w,
                                                                    double* __restrict mean0, double* __restrict mean1) {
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
__attribute__((target_clones("avx512f", "avx2", "default"))) void Index(const double* __restrict mx, const double* __restrict my,
                                                                const double* __restrict mxx,
                                                                const double* __restrict myy,
                                                                const double* __restrict mxy, int n,
                                                                double* __restrict out) {
    for (int i = 0; i < n; ++i) {
        const double vx = mxx[i] - mx[i] * mx[i];
        const double vy = myy[i] - my[i] * my[i];
        const double vxy = mxy[i] - mx[i] * my[i];
        out[i] = ((2.0 * mx[i] * my[i] + kC1) * (2.0 * vxy + kC2)) /
                 ((mx[i] * mx[i] + my[i] * my[i] + kC1) * (vx + vy + kC2));
    }
}

// Map columns per strip: a strip's 11 filtered rows of one channel stay in the first
// level cache.
constexpr int kStripColumns = 64;
// Filtered rows kept: the window's 11 and one more, for two output rows at once.
constexpr int kRingRows = Ssim::kWindow + 1;

// Working rows of one thread, kept from item to item.
struct Scratch {
    std::vector<std::uint8_t> planar;  // one row of both pictures, planar
    std::vector<double> in;            // the five input rows of one channel
    std::vector<double> ring;          // per channel the last 11 filtered rows, five each
    std::vector<double> moments;       // the five local moments of two output rows
    std::vector<double> values;        // one output row's SSIM
};

struct Job {
    const PixelBuffer& a;
    const PixelBuffer& b;
    const Ssim::Channel* channels;
    int count;
    // Per channel and strip, each map row's sum over the strip.
    std::vector<std::vector<double>>* sums;
    double* map;  // one channel's map, or null
    int cols;
    int strips;
};

// Output rows [o0, o1) and columns [c0, c0 + n) of the maps (row o, column c centred
// on memory row o + 5, column c + 5), every channel of the job.
void Strip(const Job& job, int o0, int o1, int strip) {
    thread_local Scratch scratch;
    const int c0 = strip * kStripColumns;
    const int n = c0 + kStripColumns < job.cols ? kStripColumns : job.cols - c0;
    const int w = n + 2 * kRadius;
    const double* weights = TheWeights().w;
    const std::size_t ringRows = static_cast<std::size_t>(kQuantities) * n;
    const int inputRows = o1 - o0 + 2 * kRadius;
    scratch.planar.resize(static_cast<std::size_t>(6) * w * inputRows);
    scratch.in.resize(static_cast<std::size_t>(kQuantities) * w);
    scratch.ring.resize(static_cast<std::size_t>(kRingRows) * ringRows);
    scratch.moments.resize(2 * ringRows);
    scratch.values.resize(n);
    double* in = scratch.in.data();
    auto planar = [&](int row) { return scratch.planar.data() + static_cast<std::size_t>(row - o0) * 6 * w; };
    auto slot = [&](int row) { return scratch.ring.data() + static_cast<std::size_t>(row % kRingRows) * ringRows; };
    for (int row = o0; row < o1 + 2 * kRadius; ++row) Deinterleave(job.a, job.b, row, c0, w, planar(row));
    // One output row's SSIM values into its strip sum (and the map).
    auto finish = [&](int ch, int o, const double* values) {
        // Four running sums in a fixed pattern, then added in a fixed order.
        double acc[4] = {0.0, 0.0, 0.0, 0.0};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int k = 0; k < 4; ++k) acc[k] += values[i + k];
        for (; i < n; ++i) acc[0] += values[i];
        (*job.sums)[static_cast<std::size_t>(ch) * job.strips + strip][o] = (acc[0] + acc[1]) + (acc[2] + acc[3]);
        if (job.map != nullptr) {
            for (int x = 0; x < n; ++x) job.map[static_cast<std::size_t>(o) * job.cols + c0 + x] = values[x];
        }
    };
    for (int ch = 0; ch < job.count; ++ch) {
        for (int row = o0; row < o1 + 2 * kRadius; ++row) {
            LoadRow(planar(row), w, static_cast<int>(job.channels[ch]), in);
            double* filtered = slot(row);
            for (int q = 0; q < kQuantities; ++q) Horizontal(in + q * w, n, weights, filtered + q * n);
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
                for (int q = 0; q < kQuantities; ++q) {
                    const double* r[Ssim::kWindow + 1];
                    for (int k = 0; k <= Ssim::kWindow; ++k) r[k] = slot(o - 1 + k) + q * n;
                    Vertical2(r, n, weights, m0 + q * n, m1 + q * n);
                }
                Index(m0, m0 + n, m0 + 2 * n, m0 + 3 * n, m0 + 4 * n, n, scratch.values.data());
                finish(ch, o - 1, scratch.values.data());
                Index(m1, m1 + n, m1 + 2 * n, m1 + 3 * n, m1 + 4 * n, n, scratch.values.data());
                finish(ch, o, scratch.values.data());
            } else {
                for (int q = 0; q < kQuantities; ++q) {
                    const double* r[Ssim::kWindow];
                    for (int k = 0; k < Ssim::kWindow; ++k) r[k] = slot(o + k) + q * n;
                    Vertical(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], n, weights, m0 + q * n);
                }
                Index(m0, m0 + n, m0 + 2 * n, m0 + 3 * n, m0 + 4 * n, n, scratch.values.data());
                finish(ch, o, scratch.values.data());
            }
        }
    }
}

// The maps' rows are summed strip by strip; the split into items and strips is fixed
// by the picture's size alone. Returns each channel's mean.
std::vector<double> Run(const PixelBuffer& a, const PixelBuffer& b, const Ssim::Channel* channels, int count,
                        int threads, double* map) {
    const int rows = a.height - 2 * kRadius;
    const int cols = a.width - 2 * kRadius;
    const int strips = (cols + kStripColumns - 1) / kStripColumns;
    const std::int64_t items = (rows + kRowsPerItem - 1) / kRowsPerItem;
    std::vector<std::vector<double>> sums(static_cast<std::size_t>(count) * strips, std::vector<double>(rows, 0.0));
    const Job job{a, b, channels, count, &sums, map, cols, strips};
    if (threads <= 0) threads = CodecExecution::ThreadsFromEnvironment();
    CWorkerPool::For(threads, items * strips, [&](std::int64_t task) {
        const int item = static_cast<int>(task / strips);
        const int o0 = item * kRowsPerItem;
        const int o1 = o0 + kRowsPerItem < rows ? o0 + kRowsPerItem : rows;
        Strip(job, o0, o1, static_cast<int>(task % strips));
    });
    std::vector<double> means(count);
    for (int ch = 0; ch < count; ++ch) {
        double sum = 0.0;
        for (int o = 0; o < rows; ++o) {
            double row = 0.0;
            for (int s = 0; s < strips; ++s) row += sums[static_cast<std::size_t>(ch) * strips + s][o];
            sum += row;
        }
        means[ch] = sum / (static_cast<double>(rows) * static_cast<double>(cols));
    }
    return means;
}

}  // namespace

double Ssim::Mean(const PixelBuffer& a, const PixelBuffer& b, Channel channel, int threads) {
    return Run(a, b, &channel, 1, threads, nullptr)[0];
}

std::vector<double> Ssim::Means(const PixelBuffer& a, const PixelBuffer& b, const std::vector<Channel>& channels,
                                int threads) {
    return Run(a, b, channels.data(), static_cast<int>(channels.size()), threads, nullptr);
}

std::vector<double> Ssim::Map(const PixelBuffer& a, const PixelBuffer& b, Channel channel, int threads) {
    std::vector<double> map(static_cast<std::size_t>(a.height - 2 * kRadius) * (a.width - 2 * kRadius));
    Run(a, b, &channel, 1, threads, map.data());
    return map;
}
