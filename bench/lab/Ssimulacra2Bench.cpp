// SSIMULACRA 2.1 of a 6-megapixel pair (3000 x 2000), per vector path and thread
// count: the test chart against a noisy copy of it (the pass does the same work on any
// content). The counter "ms/MP" is one call per megapixel; with one thread it is CPU
// time as well.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/ChartPattern.h"
#include "core/Bitmap.h"
#include "core/CodecExecution.h"
#include "lab/Ssimulacra2.h"

namespace {

using CodecExecution::SimdPath;

constexpr int kWidth = 3000;
constexpr int kHeight = 2000;

struct Pictures {
    Bitmap original{kWidth, kHeight};
    Bitmap distorted{kWidth, kHeight};
    Pictures() {
        std::uint32_t noise = 12345;
        for (int y = 0; y < kHeight; ++y) {
            ChartPattern::FillRow(original.Pixels().Pixel(0, y), y, kWidth, kHeight, noise);
            const std::uint8_t* in = original.Pixels().Pixel(0, y);
            std::uint8_t* out = distorted.Pixels().Pixel(0, y);
            for (int i = 0; i < 3 * kWidth; ++i) {
                noise = noise * 1664525u + 1013904223u;
                out[i] = ChartPattern::Clamp(in[i] + static_cast<int>((noise >> 16) % 9) - 4);
            }
        }
    }
};

const Pictures& ThePictures() {
    static const Pictures pictures;
    return pictures;
}

const SimdPath kPaths[] = {SimdPath::Plain, SimdPath::Sse2, SimdPath::Avx2, SimdPath::Avx512};

// Arguments: path index, threads (0 = all hardware threads).
void BM_Ssimulacra2(benchmark::State& state) {
    const SimdPath path = kPaths[state.range(0)];
    const int threads = state.range(1) == 0 ? CodecExecution::HardwareThreads() : static_cast<int>(state.range(1));
    if (!CodecExecution::Supported(path)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    setenv("MOZARO_SIMD", CodecExecution::Name(path), 1);
    state.SetLabel(std::string(CodecExecution::Name(path)) + " x" + std::to_string(threads));
    const Pictures& p = ThePictures();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Ssimulacra2::Score(p.original.Pixels(), p.distorted.Pixels(), threads));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms/MP"] =
        benchmark::Counter(seconds * 1e3 / (kWidth * kHeight / 1e6) / static_cast<double>(state.iterations()));
}

void Arguments(benchmark::internal::Benchmark* b) {
    for (int path = 0; path < 4; ++path)
        for (int threads : {1, 0}) b->Args({path, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Ssimulacra2)->Apply(Arguments);

}  // namespace

BENCHMARK_MAIN();
