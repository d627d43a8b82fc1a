#include "lab/Ssim.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "core/CWorkerPool.h"
#include "core/CodecExecution.h"
#include "lab/MetricCancel.h"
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
    MeansInTurn(&job, &width, &height, 1, threads, path, &means);
}

// The passes' tasks are the pool's items in order, the first pass's first. The pool
// hands out items in increasing order, so when a task waits for the pass before, all
// of that pass's tasks are already on threads that are not waiting for it: the wait
// always ends. It replaces the pool's end and start between passes (waking sleeping
// threads), which on many threads costs more than the small passes' work.
void MeansInTurn(Job* jobs, const int* widths, const int* heights, int passes, int threads,
                 CodecExecution::SimdPath path, double* const* means, const MetricCancel* cancel) {
    struct Pass {
        int rows, strips, tasks;
        std::int64_t first;  // its first item in the pool's pass
        std::vector<double> sums;
    };
    std::vector<Pass> list(static_cast<std::size_t>(passes));
    const std::unique_ptr<std::atomic<int>[]> left(new std::atomic<int>[static_cast<std::size_t>(passes)]);
    std::int64_t total = 0;
    for (int p = 0; p < passes; ++p) {
        Pass& pass = list[static_cast<std::size_t>(p)];
        Job& job = jobs[p];
        pass.rows = heights[p] - 2 * kRadius;
        const int cols = widths[p] - 2 * kRadius;
        pass.strips = (cols + kStripColumns - 1) / kStripColumns;
        pass.tasks = (pass.rows + kRowsPerItem - 1) / kRowsPerItem * pass.strips;
        pass.first = total;
        total += pass.tasks;
        pass.sums.assign(static_cast<std::size_t>(job.tests) * job.count * pass.tasks, 0.0);
        left[static_cast<std::size_t>(p)].store(pass.tasks, std::memory_order_relaxed);
        job.sums = pass.sums.data();
        job.tasks = pass.tasks;
        job.width = widths[p];
        job.height = heights[p];
        job.cols = cols;
        job.weights = TheWeights().w;
    }
    if (threads <= 0) threads = CodecExecution::ThreadsFromEnvironment();
    const auto strip = MetricKernelsFor(path).ssimStrip;
    // Each thread's working rows grow on first use; the pool's items must not throw,
    // so a thread that cannot have them marks the pass failed (the rest of its items
    // are skipped, still counted as done), and the failure is thrown here, in the
    // caller.
    std::atomic<bool> failed{false};
    // Set once `cancel` says stop; the tasks after it skip their work but are counted
    // as done, so that no wait for a pass is left hanging.
    std::atomic<bool> stopped{false};
    CWorkerPool::For(threads, total, [&](std::int64_t item) {
        int p = 0;
        while (p + 1 < passes && item >= list[static_cast<std::size_t>(p) + 1].first) ++p;
        const Pass& pass = list[static_cast<std::size_t>(p)];
        if (p > 0)
            while (left[static_cast<std::size_t>(p) - 1].load(std::memory_order_acquire) > 0)
                std::this_thread::yield();
        const int task = static_cast<int>(item - pass.first);
        // The first task of each band of rows asks; the band's other tasks follow it.
        if (cancel != nullptr && task % pass.strips == 0 && !stopped.load(std::memory_order_relaxed) &&
            cancel->Asked())
            stopped.store(true, std::memory_order_relaxed);
        if (!failed.load(std::memory_order_relaxed) && !stopped.load(std::memory_order_relaxed)) {
            const int o0 = task / pass.strips * kRowsPerItem;
            const int o1 = o0 + kRowsPerItem < pass.rows ? o0 + kRowsPerItem : pass.rows;
            try {
                strip(jobs[p], o0, o1, task % pass.strips, task);
            } catch (const std::bad_alloc&) {
                failed.store(true, std::memory_order_relaxed);
            }
        }
        left[static_cast<std::size_t>(p)].fetch_sub(1, std::memory_order_release);
    });
    if (failed.load()) throw std::bad_alloc();
    if (stopped.load()) throw MetricCancelled();
    for (int p = 0; p < passes; ++p) {
        const Pass& pass = list[static_cast<std::size_t>(p)];
        const std::size_t count = static_cast<std::size_t>(jobs[p].tests) * jobs[p].count;
        const double cells = static_cast<double>(pass.rows) * static_cast<double>(jobs[p].cols);
        for (std::size_t k = 0; k < count; ++k) {
            const double* part = &pass.sums[k * pass.tasks];
            double sum = 0.0;
            for (int i = 0; i < pass.tasks; ++i) sum += part[i];
            means[p][k] = sum / cells;
        }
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
