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
constexpr int kRowsPerItem = 48;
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

// One channel's samples of a memory row, and their squares and cross product.
void LoadRow(const PixelBuffer& a, const PixelBuffer& b, int y, Ssim::Channel channel, double* in) {
    const int w = a.width;
    double* x = in;
    double* yv = in + w;
    const std::uint8_t* pa = a.Pixel(0, y);
    const std::uint8_t* pb = b.Pixel(0, y);
    if (channel == Ssim::Channel::Y) {
        for (int i = 0; i < w; ++i) {
            x[i] = 0.299 * pa[3 * i + 2] + 0.587 * pa[3 * i + 1] + 0.114 * pa[3 * i];
            yv[i] = 0.299 * pb[3 * i + 2] + 0.587 * pb[3 * i + 1] + 0.114 * pb[3 * i];
        }
    } else {
        const int c = static_cast<int>(channel);
        for (int i = 0; i < w; ++i) {
            x[i] = pa[3 * i + c];
            yv[i] = pb[3 * i + c];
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
__attribute__((target_clones("avx2", "default"))) void Horizontal(const double* src, int n, const double* w,
                                                                     double* out) {
    for (int i = 0; i < n; ++i) {
        const double* s = src + i + kRadius;
        out[i] = w[0] * s[0] + w[1] * (s[-1] + s[1]) + w[2] * (s[-2] + s[2]) + w[3] * (s[-3] + s[3]) +
                 w[4] * (s[-4] + s[4]) + w[5] * (s[-5] + s[5]);
    }
}

// The window down the columns of 11 filtered rows (rows[5] the centre), then the
// SSIM of each position from the five local moments.
__attribute__((target_clones("avx2", "default"))) void Vertical(const double* const* rows, int n, const double* w,
                                                                   double* mean) {
    for (int i = 0; i < n; ++i) {
        mean[i] = w[0] * rows[5][i] + w[1] * (rows[4][i] + rows[6][i]) + w[2] * (rows[3][i] + rows[7][i]) +
                  w[3] * (rows[2][i] + rows[8][i]) + w[4] * (rows[1][i] + rows[9][i]) +
                  w[5] * (rows[0][i] + rows[10][i]);
    }
}

__attribute__((target_clones("avx2", "default"))) void Index(const double* mx, const double* my, const double* mxx,
                                                                const double* myy, const double* mxy, int n,
                                                                double* out) {
    for (int i = 0; i < n; ++i) {
        const double vx = mxx[i] - mx[i] * mx[i];
        const double vy = myy[i] - my[i] * my[i];
        const double vxy = mxy[i] - mx[i] * my[i];
        out[i] = ((2.0 * mx[i] * my[i] + kC1) * (2.0 * vxy + kC2)) /
                 ((mx[i] * mx[i] + my[i] * my[i] + kC1) * (vx + vy + kC2));
    }
}

// Output rows [o0, o1) of the map (row o centred on memory row o + 5): each row's
// values into `map` (when given) and their sum into rowSums[o].
void Rows(const PixelBuffer& a, const PixelBuffer& b, Ssim::Channel channel, int o0, int o1, double* rowSums,
          double* map) {
    const int w = a.width;
    const int n = w - 2 * kRadius;
    const double* weights = TheWeights().w;
    std::vector<double> in(static_cast<std::size_t>(kQuantities) * w);
    // Ring of the last 11 horizontally filtered rows, each kQuantities x n.
    std::vector<double> ring(static_cast<std::size_t>(Ssim::kWindow) * kQuantities * n);
    std::vector<double> moments(static_cast<std::size_t>(kQuantities) * n);
    std::vector<double> values(n);
    auto slot = [&](int row) { return ring.data() + static_cast<std::size_t>(row % Ssim::kWindow) * kQuantities * n; };
    for (int row = o0; row < o1 + 2 * kRadius; ++row) {
        LoadRow(a, b, row, channel, in.data());
        double* filtered = slot(row);
        for (int q = 0; q < kQuantities; ++q) Horizontal(in.data() + q * w, n, weights, filtered + q * n);
        const int o = row - 2 * kRadius;
        if (o < o0) continue;
        for (int q = 0; q < kQuantities; ++q) {
            const double* rows[Ssim::kWindow];
            for (int k = 0; k < Ssim::kWindow; ++k) rows[k] = slot(o + k) + q * n;
            Vertical(rows, n, weights, moments.data() + q * n);
        }
        const double* m = moments.data();
        Index(m, m + n, m + 2 * n, m + 3 * n, m + 4 * n, n, values.data());
        // Four running sums in a fixed pattern, then added in a fixed order.
        double acc[4] = {0.0, 0.0, 0.0, 0.0};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int k = 0; k < 4; ++k) acc[k] += values[i + k];
        for (; i < n; ++i) acc[0] += values[i];
        rowSums[o] = (acc[0] + acc[1]) + (acc[2] + acc[3]);
        if (map != nullptr) {
            for (int x = 0; x < n; ++x) map[static_cast<std::size_t>(o) * n + x] = values[x];
        }
    }
}

void Run(const PixelBuffer& a, const PixelBuffer& b, Ssim::Channel channel, int threads, double* rowSums,
         double* map) {
    const int rows = a.height - 2 * kRadius;
    const std::int64_t items = (rows + kRowsPerItem - 1) / kRowsPerItem;
    if (threads <= 0) threads = CodecExecution::ThreadsFromEnvironment();
    CWorkerPool::For(threads, items, [&](std::int64_t item) {
        const int o0 = static_cast<int>(item) * kRowsPerItem;
        const int o1 = o0 + kRowsPerItem < rows ? o0 + kRowsPerItem : rows;
        Rows(a, b, channel, o0, o1, rowSums, map);
    });
}

}  // namespace

double Ssim::Mean(const PixelBuffer& a, const PixelBuffer& b, Channel channel, int threads) {
    const int rows = a.height - 2 * kRadius;
    std::vector<double> rowSums(rows);
    Run(a, b, channel, threads, rowSums.data(), nullptr);
    double sum = 0.0;
    for (double s : rowSums) sum += s;
    return sum / (static_cast<double>(rows) * static_cast<double>(a.width - 2 * kRadius));
}

std::vector<double> Ssim::Map(const PixelBuffer& a, const PixelBuffer& b, Channel channel, int threads) {
    const int rows = a.height - 2 * kRadius;
    std::vector<double> rowSums(rows);
    std::vector<double> map(static_cast<std::size_t>(rows) * (a.width - 2 * kRadius));
    Run(a, b, channel, threads, rowSums.data(), map.data());
    return map;
}
