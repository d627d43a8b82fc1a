#include "lab/MsSsim.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "core/CWorkerPool.h"
#include "core/CodecExecution.h"
#include "core/LargeBuffers.h"
#include "lab/Ssim.h"
#include "lab/SsimStrip.h"

namespace {

constexpr double kWeights[MsSsim::kScales] = {0.0448, 0.2856, 0.3001, 0.2363, 0.1333};

// Plane rows are whole cache lines apart, as the pass that writes them wants
// (SsimStrip::Job::halves).
std::size_t StrideFor(int width) { return (static_cast<std::size_t>(width) + 7) / 8 * 8; }

// What the shared measurer keeps from call to call at most.
constexpr std::size_t kKeptAtMost = std::size_t{256} << 20;

// The bytes of the smaller scales' planes for a reference of width x height and
// `tests` test pictures (as Plane::Reserve takes them).
std::size_t PlaneBytes(int width, int height, int tests) {
    std::size_t bytes = 0;
    for (int s = 0; s + 1 < MsSsim::kScales; ++s) {
        width = (width + 1) / 2;
        height = (height + 1) / 2;
        bytes += (StrideFor(width) * static_cast<std::size_t>(height) * sizeof(double) + 64) *
                 (static_cast<std::size_t>(tests) + 1);
    }
    return bytes;
}

// The pages of newly obtained memory, first touched in pieces of 2 MiB spread over the
// threads: the system supplies them faster so than when the pass's threads all fault
// in the same few pages at once and wait on each other (bench/README.md, ssim_bench).
void TouchPages(const std::vector<std::pair<char*, std::size_t>>& fresh, int threads) {
    constexpr std::size_t kPiece = std::size_t{2} << 20;
    std::vector<std::pair<char*, std::size_t>> pieces;
    for (const auto& [memory, bytes] : fresh)
        for (std::size_t at = 0; at < bytes; at += kPiece)
            pieces.emplace_back(memory + at, std::min(kPiece, bytes - at));
    CWorkerPool::For(threads, static_cast<std::int64_t>(pieces.size()), [&](std::int64_t i) {
        const auto& [memory, bytes] = pieces[static_cast<std::size_t>(i)];
        for (std::size_t at = 0; at < bytes; at += 4096) memory[at] = 0;
    });
}

// A term of the product: clamped to [0, 1] (a mean of cs or SSIM values is at most 1
// but for rounding), then weighted.
double Term(double mean, double weight) { return std::pow(std::clamp(mean, 0.0, 1.0), weight); }

}  // namespace

// One picture's Y at one of the smaller scales, in the pictures' own row order (the
// bottom row first), rows StrideFor(width) values apart, from a 64-byte boundary. One
// of the program's large buffers (core/LargeBuffers.h), left uninitialised (the pass
// that makes a plane writes every sample), and kept for the next call while it is
// large enough.
class MsSsim::Plane {
public:
    // `fresh` hears of memory newly obtained.
    double* Reserve(std::size_t count, std::vector<std::pair<char*, std::size_t>>& fresh) {
        const std::size_t bytes = count * sizeof(double) + 64;
        if (bytes > m_bytes) {
            m_memory.reset();
            m_bytes = 0;
            m_memory.reset(LargeBuffers::Allocate(bytes));
            if (!m_memory) throw std::bad_alloc();
            m_bytes = bytes;
            fresh.emplace_back(static_cast<char*>(m_memory.get()), bytes);
        }
        const auto address = reinterpret_cast<std::uintptr_t>(m_memory.get());
        return reinterpret_cast<double*>((address + 63) / 64 * 64);
    }

private:
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<void, Free> m_memory;
    std::size_t m_bytes = 0;

public:
    std::size_t Bytes() const { return m_bytes; }
};

MsSsim::MsSsim() = default;
MsSsim::~MsSsim() = default;

std::optional<double> MsSsim::Y(const PixelBuffer& reference, const PixelBuffer& test, int threads) {
    return YEach(reference, {&test}, threads)[0];
}

std::vector<std::optional<double>> MsSsim::YEach(const PixelBuffer& reference,
                                                 const std::vector<const PixelBuffer*>& tests, int threads) {
    return YEach(reference, tests, threads, CodecExecution::SimdFromEnvironment());
}

// The single calls share one measurer, so that a call after the first on pictures no
// larger finds the smaller scales' memory ready (on many threads obtaining it again
// costs about as much as the whole measure; bench/README.md, ssim_bench). A call
// while another holds it uses a measurer of its own. Memory beyond kKeptAtMost is
// given back after the call rather than kept.
MsSsim& MsSsim::Shared(std::unique_lock<std::mutex>& hold) {
    static std::mutex lock;
    static MsSsim shared;
    hold = std::unique_lock<std::mutex>(lock, std::try_to_lock);
    return shared;
}

std::vector<std::optional<double>> MsSsim::YEach(const PixelBuffer& reference,
                                                 const std::vector<const PixelBuffer*>& tests, int threads,
                                                 CodecExecution::SimdPath path, const MetricCancel& cancel) {
    std::unique_lock<std::mutex> hold;
    MsSsim& shared = Shared(hold);
    if (!hold.owns_lock()) return MsSsim().Measure(reference, tests, threads, path, cancel);
    // However the call ends (a cancelled one too), the memory is kept for the next up
    // to kKeptAtMost.
    struct Trim {
        MsSsim& measurer;
        ~Trim() {
            if (Kept(measurer) > kKeptAtMost) measurer.m_planes.clear();
        }
    } trim{shared};
    return shared.Measure(reference, tests, threads, path, cancel);
}

void MsSsim::PrepareShared(int width, int height, int tests, int threads) {
    std::unique_lock<std::mutex> hold;
    MsSsim& shared = Shared(hold);
    if (!hold.owns_lock() || tests <= 0 || PlaneBytes(width, height, tests) > kKeptAtMost) return;
    shared.Prepare(width, height, tests, threads);
}

void MsSsim::Prepare(int width, int height, int tests, int threads) {
    if (width < kSmallestSide || height < kSmallestSide || tests <= 0) return;
    if (threads <= 0) threads = CodecExecution::ThreadsFromEnvironment();
    // The planes Measure reserves for these pictures, the same sizes in the same places.
    const std::size_t n = static_cast<std::size_t>(tests);
    m_planes.resize(kScales - 1);
    std::vector<std::pair<char*, std::size_t>> fresh;
    for (int s = 0; s + 1 < kScales; ++s) {
        width = (width + 1) / 2;
        height = (height + 1) / 2;
        std::vector<Plane>& scale = m_planes[static_cast<std::size_t>(s)];
        scale.resize(std::max(scale.size(), n + 1));
        for (std::size_t k = 0; k <= n; ++k)
            scale[k].Reserve(StrideFor(width) * static_cast<std::size_t>(height), fresh);
    }
    TouchPages(fresh, threads);
}

std::size_t MsSsim::Kept(const MsSsim& measurer) {
    std::size_t kept = 0;
    for (const std::vector<Plane>& scale : measurer.m_planes)
        for (const Plane& plane : scale) kept += plane.Bytes();
    return kept;
}

std::vector<std::optional<double>> MsSsim::Measure(const PixelBuffer& reference,
                                                   const std::vector<const PixelBuffer*>& tests, int threads,
                                                   CodecExecution::SimdPath path, const MetricCancel& cancel) {
    const std::size_t n = tests.size();
    std::vector<std::optional<double>> out(n);
    if (!Defined(reference) || n == 0) return out;
    cancel.Check();
    if (threads <= 0) threads = CodecExecution::ThreadsFromEnvironment();
    const int count = static_cast<int>(n);
    // means[s * n + t]: the mean of scale s's map (cs for the first four, SSIM for
    // the last) of test t.
    std::vector<double> means(static_cast<std::size_t>(kScales) * n);
    const int channel = static_cast<int>(Ssim::Channel::Y);
    // Planes of scales 2 to 5 (index s - 1), the reference's first, then the tests'.
    m_planes.resize(kScales - 1);
    for (std::vector<Plane>& scale : m_planes) scale.resize(std::max(scale.size(), n + 1));

    // Each pass makes the next scale's planes as it reads its pictures (Job::halves).
    // The first scale straight from the pixels, as SSIM-Y reads them; then from the
    // planes. The five passes run as one pass of the worker pool (SsimStrip::MeansInTurn).
    // planes[s * (n + 1) + k]: picture k's plane of scale s + 1 (k = 0 the reference).
    std::vector<double*> planes(static_cast<std::size_t>(kScales - 1) * (n + 1));
    SsimStrip::Job jobs[kScales] = {};
    int widths[kScales];
    int heights[kScales];
    double* results[kScales];
    std::vector<std::pair<char*, std::size_t>> fresh;
    int width = reference.width;
    int height = reference.height;
    for (int s = 0; s < kScales; ++s) {
        SsimStrip::Job& job = jobs[s];
        if (s == 0) {
            job.a = &reference;
            job.b = tests.data();
        } else {
            job.planes = &planes[static_cast<std::size_t>(s - 1) * (n + 1)];
            job.planeStride = StrideFor(width);
        }
        job.tests = count;
        job.channels = &channel;
        job.count = 1;
        job.mapOf = s + 1 < kScales ? SsimStrip::MapOf::ContrastStructure : SsimStrip::MapOf::Ssim;
        const int halfWidth = (width + 1) / 2;
        const int halfHeight = (height + 1) / 2;
        if (s + 1 < kScales) {
            double** writing = &planes[static_cast<std::size_t>(s) * (n + 1)];
            for (std::size_t k = 0; k <= n; ++k)
                writing[k] = m_planes[s][k].Reserve(StrideFor(halfWidth) * static_cast<std::size_t>(halfHeight), fresh);
            job.halves = writing;
            job.halfStride = StrideFor(halfWidth);
        }
        widths[s] = width;
        heights[s] = height;
        results[s] = means.data() + s * n;
        width = halfWidth;
        height = halfHeight;
    }
    TouchPages(fresh, threads);
    SsimStrip::MeansInTurn(jobs, widths, heights, kScales, threads, path, results, &cancel);

    for (std::size_t t = 0; t < n; ++t) {
        double value = 1.0;
        for (int s = 0; s < kScales; ++s) value *= Term(means[s * n + t], kWeights[s]);
        out[t] = value;
    }
    return out;
}
