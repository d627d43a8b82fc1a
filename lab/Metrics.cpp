#include "lab/Metrics.h"

#include <cmath>
#include <limits>
#include <vector>

#include "codec/CWorkerPool.h"
#include "codec/CodecExecution.h"
#include "lab/Ssim.h"

namespace {

// Rows per work item: a fixed split, so sums in double never depend on threads.
constexpr int kRowsPerItem = 64;

struct RowStats {
    // Squared differences per stored channel (blue, green, red): whole numbers, exact.
    std::uint64_t sse[3] = {0, 0, 0};
    double sseY = 0.0;
    int maxAbs = 0;
    std::int64_t changed = 0;
};

// Y = 0.299 R + 0.587 G + 0.114 B, in this order, in double.
double Luma(const std::uint8_t* p) { return 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0]; }

void MeasureRows(const PixelBuffer& a, const PixelBuffer& b, int y0, int y1, RowStats& stats) {
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* pa = a.Pixel(0, y);
        const std::uint8_t* pb = b.Pixel(0, y);
        double sseY = 0.0;
        for (int x = 0; x < a.width; ++x, pa += 3, pb += 3) {
            bool differs = false;
            for (int c = 0; c < 3; ++c) {
                const int d = static_cast<int>(pa[c]) - static_cast<int>(pb[c]);
                const int ad = d < 0 ? -d : d;
                stats.sse[c] += static_cast<std::uint64_t>(d * d);
                if (ad > stats.maxAbs) stats.maxAbs = ad;
                differs = differs || d != 0;
            }
            stats.changed += differs ? 1 : 0;
            const double dy = Luma(pa) - Luma(pb);
            sseY += dy * dy;
        }
        stats.sseY += sseY;
    }
}

// 10 log10(255^2 / MSE); infinite for an MSE of 0.
double Psnr(double mse) {
    if (mse == 0.0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

Metrics Metrics::Measure(const PixelBuffer& reference, const PixelBuffer& test, int threads) {
    if (threads <= 0) threads = CodecExecution::ThreadsFromEnvironment();
    const int h = reference.height;
    const std::int64_t items = (h + kRowsPerItem - 1) / kRowsPerItem;
    std::vector<RowStats> parts(static_cast<std::size_t>(items));
    CWorkerPool::For(threads, items, [&](std::int64_t item) {
        const int y0 = static_cast<int>(item) * kRowsPerItem;
        const int y1 = y0 + kRowsPerItem < h ? y0 + kRowsPerItem : h;
        MeasureRows(reference, test, y0, y1, parts[static_cast<std::size_t>(item)]);
    });
    RowStats total;
    for (const RowStats& part : parts) {
        for (int c = 0; c < 3; ++c) total.sse[c] += part.sse[c];
        total.sseY += part.sseY;
        if (part.maxAbs > total.maxAbs) total.maxAbs = part.maxAbs;
        total.changed += part.changed;
    }
    const double pixels = static_cast<double>(reference.width) * static_cast<double>(h);
    Metrics m;
    const std::uint64_t sse = total.sse[0] + total.sse[1] + total.sse[2];
    m.identical = sse == 0;
    m.mse = static_cast<double>(sse) / (3.0 * pixels);
    m.maxAbsError = total.maxAbs;
    m.changedPixels = total.changed;
    m.psnr = Psnr(m.mse);
    m.psnrB = Psnr(static_cast<double>(total.sse[0]) / pixels);
    m.psnrG = Psnr(static_cast<double>(total.sse[1]) / pixels);
    m.psnrR = Psnr(static_cast<double>(total.sse[2]) / pixels);
    m.psnrY = Psnr(total.sseY / pixels);
    if (Ssim::Defined(reference)) {
        m.ssimY = Ssim::Mean(reference, test, Ssim::Channel::Y, threads);
        const double r = Ssim::Mean(reference, test, Ssim::Channel::Red, threads);
        const double g = Ssim::Mean(reference, test, Ssim::Channel::Green, threads);
        const double b = Ssim::Mean(reference, test, Ssim::Channel::Blue, threads);
        m.ssimRgb = (r + g + b) / 3.0;
    }
    return m;
}
