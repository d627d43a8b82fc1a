// Each codec pass on a 6-megapixel test chart, per path and thread count. The
// counter "ms/MP" is the time of one pass per megapixel of picture.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ChartPattern.h"
#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "core/CodecExecution.h"

namespace {

using CodecExecution::SimdPath;

constexpr int kWidth = 3000;
constexpr int kHeight = 2000;

class Chart {
public:
    Chart() : m_memory(PixelBuffer::StrideFor(kWidth) * kHeight) {
        m_buffer = {m_memory.data(), kWidth, kHeight, PixelBuffer::StrideFor(kWidth)};
        std::uint32_t noise = 12345;
        for (int y = 0; y < kHeight; ++y) ChartPattern::FillRow(m_buffer.Pixel(0, y), y, kWidth, kHeight, noise);
        m_original = m_memory;
    }
    const PixelBuffer& Buffer() const { return m_buffer; }
    void Restore() { std::memcpy(m_memory.data(), m_original.data(), m_memory.size()); }

private:
    std::vector<std::uint8_t> m_memory;
    std::vector<std::uint8_t> m_original;
    PixelBuffer m_buffer;
};

Chart& TheChart() {
    static Chart chart;
    return chart;
}

const SimdPath kPaths[] = {SimdPath::Plain, SimdPath::Sse2, SimdPath::Avx2, SimdPath::Avx512};

// Arguments: path index, threads (0 = all hardware threads).
bool Configure(benchmark::State& state, SimdPath* path, int* threads) {
    *path = kPaths[state.range(0)];
    *threads = state.range(1) == 0 ? CodecExecution::HardwareThreads() : static_cast<int>(state.range(1));
    if (!CodecExecution::Supported(*path)) {
        state.SkipWithError("this processor lacks the path");
        return false;
    }
    state.SetLabel(std::string(CodecExecution::Name(*path)) + " x" + std::to_string(*threads));
    return true;
}

void Report(benchmark::State& state, double seconds) {
    state.counters["ms/MP"] =
        benchmark::Counter(seconds * 1e3 / (kWidth * kHeight / 1e6) / static_cast<double>(state.iterations()));
}

// Wall-clock seconds of one call of step: only the pass itself, not the set-up the loop
// does between passes.
template <typename Step>
double SecondsOf(Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The block codec as every block benchmark runs it: the given path and threads, quality 50.
CBlockCodec::Run SetUp(SimdPath path, int threads) { return {CodecRun::ScaleForQuality(50), {path, threads}}; }

void BM_BlockCompress(benchmark::State& state) {
    SimdPath path;
    int threads;
    if (!Configure(state, &path, &threads)) return;
    Chart& chart = TheChart();
    chart.Restore();
    CBlockCodec codec(chart.Buffer());
    const CBlockCodec::Run run = SetUp(path, threads);
    double total = 0;
    for (auto _ : state) {
        total += SecondsOf([&] { codec.Compress(run); });
        benchmark::DoNotOptimize(codec.Blocks(0)[0].m_data[0]);
    }
    Report(state, total);
}

void BM_BlockDecompress(benchmark::State& state) {
    SimdPath path;
    int threads;
    if (!Configure(state, &path, &threads)) return;
    Chart& chart = TheChart();
    CBlockCodec codec(chart.Buffer());
    const CBlockCodec::Run run = SetUp(path, threads);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        chart.Restore();
        codec.Compress(run);
        state.ResumeTiming();
        total += SecondsOf([&] { codec.Decompress(run); });
    }
    Report(state, total);
}

// One round trip as the program runs it: Compress and Decompress in one pass
// (CompressAndDecompress), from the original pixels every time.
void BM_BlockRoundTrip(benchmark::State& state) {
    SimdPath path;
    int threads;
    if (!Configure(state, &path, &threads)) return;
    Chart& chart = TheChart();
    CBlockCodec codec(chart.Buffer());
    const CBlockCodec::Run run = SetUp(path, threads);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        chart.Restore();
        state.ResumeTiming();
        total += SecondsOf([&] { codec.CompressAndDecompress(run); });
    }
    Report(state, total);
}

// The wavelet codec's construction: planes allocated and filled from the pixels.
void BM_WaveletLoad(benchmark::State& state) {
    SimdPath path;
    int threads;
    if (!Configure(state, &path, &threads)) return;
    Chart& chart = TheChart();
    chart.Restore();
    double total = 0;
    for (auto _ : state) {
        // Timed by hand: the codec must outlive the timed part, and its destruction is not
        // part of the load.
        const auto start = std::chrono::steady_clock::now();
        CWaveletCodec codec(chart.Buffer(), path, threads);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(codec.Planes()[0][0]);
    }
    Report(state, total);
}

// One round trip as the program runs it: Compress(4) and WriteBack in one fused pass
// over the planes, through the scalar kernels (plain) or the vector ones.
void BM_WaveletCompress(benchmark::State& state) {
    SimdPath path;
    int threads;
    if (!Configure(state, &path, &threads)) return;
    Chart& chart = TheChart();
    chart.Restore();
    CWaveletCodec codec(chart.Buffer(), path, threads);
    const std::size_t samples = static_cast<std::size_t>(kWidth) * kHeight;
    std::vector<std::int32_t> original(codec.Planes()[0], codec.Planes()[0] + samples * 3);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(codec.Planes()[0], original.data(), samples * 3 * sizeof(std::int32_t));
        state.ResumeTiming();
        total += SecondsOf([&] { CodecRun::RunWavelet(codec, 50, {path, threads}); });
    }
    Report(state, total);
}

void BM_WaveletWriteBack(benchmark::State& state) {
    SimdPath path;
    int threads;
    if (!Configure(state, &path, &threads)) return;
    Chart& chart = TheChart();
    CWaveletCodec codec(chart.Buffer(), path, threads);
    double total = 0;
    for (auto _ : state) {
        total += SecondsOf([&] { codec.WriteBack({path, threads}); });
    }
    Report(state, total);
}

void PathsAndThreads(benchmark::internal::Benchmark* b) {
    for (int path = 0; path < 4; ++path) {
        b->Args({path, 1});
        b->Args({path, 0});
    }
}

}  // namespace

BENCHMARK(BM_BlockCompress)->Apply(PathsAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockDecompress)->Apply(PathsAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockRoundTrip)->Apply(PathsAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaveletLoad)->Apply(PathsAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaveletCompress)->Apply(PathsAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaveletWriteBack)->Apply(PathsAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
