// The SSIM pass on a 24-megapixel pair, per path and thread count, as the lab uses
// it: `BM_SsimCompare` is one test picture, four channels (Y, R, G, B), as
// `mozaro-cli --compare` measures; `BM_SsimSweep` is three test pictures against one
// reference, as each pass of `--sweep` measures. The counter "ms/MP" is one call per
// megapixel of the reference; with one thread it is CPU time as well.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/ChartPattern.h"
#include "core/Bitmap.h"
#include "core/CodecExecution.h"
#include "lab/Ssim.h"

namespace {

using CodecExecution::SimdPath;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// The test chart and three copies with different amounts of noise added, standing
// in for the codecs' results. The SSIM pass does the same work on any content.
struct Pictures {
    Bitmap reference{kWidth, kHeight};
    Bitmap tests[3] = {{kWidth, kHeight}, {kWidth, kHeight}, {kWidth, kHeight}};
    Pictures() {
        std::uint32_t noise = 12345;
        for (int y = 0; y < kHeight; ++y)
            ChartPattern::FillRow(reference.Pixels().Pixel(0, y), y, kWidth, kHeight, noise);
        for (int t = 0; t < 3; ++t) {
            for (int y = 0; y < kHeight; ++y) {
                const std::uint8_t* in = reference.Pixels().Pixel(0, y);
                std::uint8_t* out = tests[t].Pixels().Pixel(0, y);
                for (int i = 0; i < 3 * kWidth; ++i) {
                    noise = noise * 1664525u + 1013904223u;
                    out[i] = ChartPattern::Clamp(in[i] + static_cast<int>((noise >> 16) % (4 * t + 5)) - 2 * t - 2);
                }
            }
        }
    }
};

const Pictures& ThePictures() {
    static const Pictures pictures;
    return pictures;
}

const SimdPath kPaths[] = {SimdPath::Plain, SimdPath::Sse2, SimdPath::Avx2, SimdPath::Avx512};
const std::vector<Ssim::Channel> kChannels = {Ssim::Channel::Y, Ssim::Channel::Red, Ssim::Channel::Green,
                                              Ssim::Channel::Blue};

// Arguments: path index, threads (0 = all hardware threads); `tests` test pictures.
void Measure(benchmark::State& state, int tests) {
    const SimdPath path = kPaths[state.range(0)];
    const int threads = state.range(1) == 0 ? CodecExecution::HardwareThreads() : static_cast<int>(state.range(1));
    if (!CodecExecution::Supported(path)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    state.SetLabel(std::string(CodecExecution::Name(path)) + " x" + std::to_string(threads));
    const Pictures& p = ThePictures();
    std::vector<const PixelBuffer*> list;
    for (int t = 0; t < tests; ++t) list.push_back(&p.tests[t].Pixels());
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Ssim::Means(p.reference.Pixels(), list, kChannels, threads, path));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms/MP"] =
        benchmark::Counter(seconds * 1e3 / (kWidth * kHeight / 1e6) / static_cast<double>(state.iterations()));
}

void BM_SsimCompare(benchmark::State& state) { Measure(state, 1); }
void BM_SsimSweep(benchmark::State& state) { Measure(state, 3); }

void Arguments(benchmark::internal::Benchmark* b) {
    for (int path = 0; path < 4; ++path)
        for (int threads : {1, 0}) b->Args({path, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_SsimCompare)->Apply(Arguments);
BENCHMARK(BM_SsimSweep)->Apply(Arguments);

}  // namespace

BENCHMARK_MAIN();
