/*
 * Measures test pictures against one reference in two stages. First come the sample statistics:
 * fixed bands of rows go to the worker pool, each band fills its own MetricRowStats, and their
 * totals become the errors and PSNRs. SSIM and the metrics the choice adds then fill in the same
 * results by test index. The cancel token reaches only the added metrics, and an exception from
 * any of them discards the numbers already taken.
 */
#include "lab/Metrics.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "core/CWorkerPool.h"
#include "core/CodecExecution.h"
#include "lab/MetricKernels.h"
#include "lab/MsSsim.h"
#include "lab/Ssim.h"
#include "lab/Ssimulacra2.h"

namespace {

// Rows per work item: a fixed split, so sums in double never depend on threads.
constexpr int kRowsPerItem = 64;

// The working rows are allocated once per band and reused for each row. The kernel adds to stats,
// so the caller passes it in zeroed.
void MeasureRows(const MetricKernels& kernels, const PixelBuffer& a, const PixelBuffer& b, int y0, int y1,
                 MetricRowStats& stats) {
    std::vector<int> d(static_cast<std::size_t>(a.width) * 3);
    std::vector<double> e(static_cast<std::size_t>(a.width));
    for (int y = y0; y < y1; ++y) kernels.metricRow(a.Pixel(0, y), b.Pixel(0, y), a.width, d.data(), e.data(), stats);
}

// 10 log10(255^2 / MSE); infinite for an MSE of 0.
double Psnr(double mse) {
    // For scale, an MSE of 1 gives 10 log10(65025), about 48.13 dB.
    if (mse == 0.0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

Metrics Metrics::Measure(const PixelBuffer& reference, const PixelBuffer& test, int threads,
                         const MetricChoice& choice, const MetricCancel& cancel) {
    return MeasureEach(reference, {&test}, threads, choice, cancel)[0];
}

std::vector<Metrics> Metrics::MeasureEach(const PixelBuffer& reference, const std::vector<const PixelBuffer*>& tests,
                                          int threads, const MetricChoice& choice, const MetricCancel& cancel) {
    if (threads <= 0) threads = CodecExecution::ThreadsFromEnvironment();
    const CodecExecution::SimdPath path = CodecExecution::SimdFromEnvironment();
    const MetricKernels& kernels = MetricKernelsFor(path);
    const int h = reference.height;
    // Rounded up, so 130 rows make 3 items, the last with 2 rows.
    const std::int64_t items = (h + kRowsPerItem - 1) / kRowsPerItem;
    const double pixels = static_cast<double>(reference.width) * static_cast<double>(h);
    std::vector<Metrics> out;
    for (const PixelBuffer* test : tests) {
        // One slot per item, so the threads add up their bands without a lock.
        std::vector<MetricRowStats> parts(static_cast<std::size_t>(items));
        // The pool's items must not throw: a failed allocation of a row buffer is
        // thrown here, in the caller, once the pass is over.
        std::atomic<bool> failed{false};
        CWorkerPool::For(threads, items, [&](std::int64_t item) {
            // After one failure the sums are thrown away, so the remaining bands skip their work.
            if (failed.load(std::memory_order_relaxed)) return;
            const int y0 = static_cast<int>(item) * kRowsPerItem;
            const int y1 = y0 + kRowsPerItem < h ? y0 + kRowsPerItem : h;
            try {
                MeasureRows(kernels, reference, *test, y0, y1, parts[static_cast<std::size_t>(item)]);
            } catch (const std::bad_alloc&) {
                failed.store(true, std::memory_order_relaxed);
            }
        });
        if (failed.load()) throw std::bad_alloc();
        MetricRowStats total;
        // Added in item order, whichever band finished first: sseY is a double, and its rounding
        // depends on the order of the additions.
        for (const MetricRowStats& part : parts) {
            for (int c = 0; c < 3; ++c) total.sse[c] += part.sse[c];
            total.sseY += part.sseY;
            if (part.maxAbs > total.maxAbs) total.maxAbs = part.maxAbs;
            total.changed += part.changed;
        }
        Metrics m;
        const std::uint64_t sse = total.sse[0] + total.sse[1] + total.sse[2];
        // The sums are whole numbers, so zero means that every sample matches, with no tolerance
        // involved.
        m.identical = sse == 0;
        m.mse = static_cast<double>(sse) / (3.0 * pixels);
        m.maxAbsError = total.maxAbs;
        m.changedPixels = total.changed;
        m.psnr = Psnr(m.mse);
        // The stored order is blue, green, red, so index 0 is blue. A single channel has one
        // sample per pixel, hence no factor of 3.
        m.psnrB = Psnr(static_cast<double>(total.sse[0]) / pixels);
        m.psnrG = Psnr(static_cast<double>(total.sse[1]) / pixels);
        m.psnrR = Psnr(static_cast<double>(total.sse[2]) / pixels);
        m.psnrY = Psnr(total.sseY / pixels);
        // Only the flags are copied, so the results don't carry the adapter with them.
        m.asked.msssim = choice.msssim;
        m.asked.ssimulacra2 = choice.ssimulacra2;
        m.asked.butteraugli = choice.butteraugli;
        out.push_back(m);
    }
    // Asking the reference is enough, as the tests share its size. Where SSIM is undefined, ssimY
    // and ssimRgb stay empty.
    if (Ssim::Defined(reference) && !tests.empty()) {
        const std::vector<std::vector<double>> s = Ssim::Means(
            reference, tests, {Ssim::Channel::Y, Ssim::Channel::Red, Ssim::Channel::Green, Ssim::Channel::Blue},
            threads, path);
        for (std::size_t t = 0; t < tests.size(); ++t) {
            // The second index follows the channel list passed to Means: Y, then red, green and
            // blue.
            out[t].ssimY = s[t][0];
            out[t].ssimRgb = (s[t][1] + s[t][2] + s[t][3]) / 3.0;
        }
    }
    if (choice.msssim) {
        const std::vector<std::optional<double>> ms = MsSsim::YEach(reference, tests, threads, path, cancel);
        for (std::size_t t = 0; t < tests.size(); ++t) out[t].msssimY = ms[t];
    }
    if (choice.ssimulacra2)
        for (std::size_t t = 0; t < tests.size(); ++t)
            out[t].ssimulacra2 = Ssimulacra2::Score(reference, *tests[t], threads, cancel);
    if (choice.butteraugli) {
        for (std::size_t t = 0; t < tests.size(); ++t) {
            cancel.Check();
            // A missing adapter becomes an error status, since calling an empty std::function
            // would throw bad_function_call instead of MetricFailure.
            const Status status = choice.butteraugliOf ? choice.butteraugliOf(reference, *tests[t], cancel, &out[t])
                                                       : Status::Error("Butteraugli is not available");
            // One failing pair ends the call for all the tests.
            if (!status.Ok()) throw MetricFailure(status.Message());
        }
    }
    return out;
}
