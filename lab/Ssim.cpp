#include "lab/Ssim.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "core/CWorkerPool.h"
#include "core/CodecExecution.h"
#include "lab/MetricKernels.h"
#include "lab/SsimStrip.h"

namespace {

constexpr int kRadius = SsimStrip::kRadius;
constexpr int kStripColumns = SsimStrip::kColumns;
static_assert(Ssim::kWindow == 2 * kRadius + 1);
// Output rows per work item: a fixed split, so the sums never depend on threads.
// Each item filters 10 rows more than it gives (the window's reach); with more rows
// its pictures' rows no longer all stay in the second-level cache for a sweep.
constexpr int kRowsPerItem = 256;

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

// One thread's working arrays (SsimStrip.h), kept from task to task.
struct Scratch {
    std::vector<double> doubles[6];  // by SsimStrip::Buffer
    std::vector<std::uint8_t> bytes;
};

Scratch& TheScratch() {
    thread_local Scratch scratch;
    return scratch;
}

// At least `count` elements of `v` from a 64-byte boundary on.
template <class T>
T* Aligned(std::vector<T>& v, std::size_t count) {
    constexpr std::size_t kAlign = 64 / sizeof(T);
    v.resize(count + kAlign);
    const auto address = reinterpret_cast<std::uintptr_t>(v.data());
    return v.data() + (kAlign - address / sizeof(T) % kAlign) % kAlign;
}

}  // namespace

namespace SsimStrip {

// The map is cut into pieces by items of rows and strips of columns, fixed by the
// picture's size alone; each piece's sum runs row by row, and the pieces' sums are
// added in order.
void Means(Job job, int width, int height, int threads, CodecExecution::SimdPath path, double* means) {
    const int rows = height - 2 * kRadius;
    const int cols = width - 2 * kRadius;
    const int strips = (cols + kStripColumns - 1) / kStripColumns;
    const int items = (rows + kRowsPerItem - 1) / kRowsPerItem;
    const int tasks = items * strips;
    const std::size_t count = static_cast<std::size_t>(job.tests) * job.count;
    std::vector<double> sums(count * tasks, 0.0);
    job.sums = sums.data();
    job.tasks = tasks;
    job.width = width;
    job.height = height;
    job.cols = cols;
    job.weights = TheWeights().w;
    if (threads <= 0) threads = CodecExecution::ThreadsFromEnvironment();
    const auto strip = MetricKernelsFor(path).ssimStrip;
    // Each thread's working rows grow on first use; the pool's items must not throw,
    // so a thread that cannot have them marks the pass failed (the rest of its items
    // are skipped), and the failure is thrown here, in the caller.
    std::atomic<bool> failed{false};
    CWorkerPool::For(threads, tasks, [&](std::int64_t task) {
        if (failed.load(std::memory_order_relaxed)) return;
        const int item = static_cast<int>(task / strips);
        const int o0 = item * kRowsPerItem;
        const int o1 = o0 + kRowsPerItem < rows ? o0 + kRowsPerItem : rows;
        try {
            strip(job, o0, o1, static_cast<int>(task % strips), static_cast<int>(task));
        } catch (const std::bad_alloc&) {
            failed.store(true, std::memory_order_relaxed);
        }
    });
    if (failed.load()) throw std::bad_alloc();
    for (std::size_t k = 0; k < count; ++k) {
        const double* part = &sums[k * tasks];
        double sum = 0.0;
        for (int i = 0; i < tasks; ++i) sum += part[i];
        means[k] = sum / (static_cast<double>(rows) * static_cast<double>(cols));
    }
}

double* Working(Buffer which, std::size_t count) {
    return Aligned(TheScratch().doubles[static_cast<int>(which)], count);
}

std::uint8_t* WorkingBytes(std::size_t count) { return Aligned(TheScratch().bytes, count); }

}  // namespace SsimStrip

namespace {

// Each test picture's channels' means, and one channel's map where `map` is set.
std::vector<std::vector<double>> Run(const PixelBuffer& a, const std::vector<const PixelBuffer*>& tests,
                                     const Ssim::Channel* channels, int count, int threads,
                                     CodecExecution::SimdPath path, double* map) {
    const int n = static_cast<int>(tests.size());
    std::vector<int> channelIds;
    for (int ch = 0; ch < count; ++ch) channelIds.push_back(static_cast<int>(channels[ch]));
    SsimStrip::Job job{};
    job.a = &a;
    job.b = tests.data();
    job.tests = n;
    job.channels = channelIds.data();
    job.count = count;
    job.mapOf = SsimStrip::MapOf::Ssim;
    job.map = map;
    std::vector<double> flat(static_cast<std::size_t>(n) * count);
    SsimStrip::Means(job, a.width, a.height, threads, path, flat.data());
    std::vector<std::vector<double>> means(n, std::vector<double>(count));
    for (int t = 0; t < n; ++t)
        for (int ch = 0; ch < count; ++ch) means[t][ch] = flat[static_cast<std::size_t>(t) * count + ch];
    return means;
}

}  // namespace

std::vector<std::vector<double>> Ssim::Means(const PixelBuffer& reference, const std::vector<const PixelBuffer*>& tests,
                                             const std::vector<Channel>& channels, int threads,
                                             CodecExecution::SimdPath path) {
    return Run(reference, tests, channels.data(), static_cast<int>(channels.size()), threads, path, nullptr);
}

std::vector<double> Ssim::Map(const PixelBuffer& a, const PixelBuffer& b, Channel channel, int threads,
                              CodecExecution::SimdPath path) {
    std::vector<double> map(static_cast<std::size_t>(a.height - 2 * kRadius) * (a.width - 2 * kRadius));
    Run(a, {&b}, &channel, 1, threads, path, map.data());
    return map;
}
