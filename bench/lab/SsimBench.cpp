// The SSIM pass on a 24-megapixel pair, per path and thread count, as the lab uses
// it: `BM_SsimCompare` is one test picture, four channels (Y, R, G, B), as
// `mozaro-cli --compare` measures; `BM_SsimSweep` is three test pictures against one
// reference, as each pass of `--sweep` measures. On a 6-megapixel pair, side by side:
// `BM_SsimY` is SSIM-Y alone, `BM_MsSsim` is MS-SSIM as one call (`MsSsim::YEach`,
// whose calls share the memory of its smaller scales), `BM_MsSsimFresh` with fresh
// memory for them (a new `MsSsim` each call, as the first call of a program has) and
// `BM_MsSsimKept` with the memory of the call before (an `MsSsim` kept, as a sweep's
// passes can); the third argument
// is the number of test pictures (1, or 3 as a sweep's pass). The counter "ms/MP" is one
// call per megapixel of the reference; with one thread it is CPU time as well. Large
// buffers get the program's huge-page advice, as in mozaro-cli.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/ChartPattern.h"
#include "core/Bitmap.h"
#include "core/CodecExecution.h"
#include "core/HugePages.h"
#include "core/LargeBuffers.h"
#include "lab/MsSsim.h"
#include "lab/Ssim.h"

namespace {

using CodecExecution::SimdPath;

// The test chart and three copies with different amounts of noise added, standing
// in for the codecs' results. The SSIM pass does the same work on any content.
struct Pictures {
    int width, height;
    Bitmap reference;
    Bitmap tests[3];
    Pictures(int w, int h) : width(w), height(h), reference(w, h), tests{{w, h}, {w, h}, {w, h}} {
        std::uint32_t noise = 12345;
        for (int y = 0; y < height; ++y) ChartPattern::FillRow(reference.Pixels().Pixel(0, y), y, width, height, noise);
        for (int t = 0; t < 3; ++t) {
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* in = reference.Pixels().Pixel(0, y);
                std::uint8_t* out = tests[t].Pixels().Pixel(0, y);
                for (int i = 0; i < 3 * width; ++i) {
                    noise = noise * 1664525u + 1013904223u;
                    out[i] = ChartPattern::Clamp(in[i] + static_cast<int>((noise >> 16) % (4 * t + 5)) - 2 * t - 2);
                }
            }
        }
    }
    double Megapixels() const { return static_cast<double>(width) * height / 1e6; }
};

// 24 and 6 megapixels.
const Pictures& ThePictures() {
    static const Pictures pictures(6000, 4000);
    return pictures;
}
const Pictures& TheSmallerPictures() {
    static const Pictures pictures(3000, 2000);
    return pictures;
}

const SimdPath kPaths[] = {SimdPath::Plain, SimdPath::Sse2, SimdPath::Avx2, SimdPath::Avx512};
const std::vector<Ssim::Channel> kChannels = {Ssim::Channel::Y, Ssim::Channel::Red, Ssim::Channel::Green,
                                              Ssim::Channel::Blue};

// Arguments: path index, threads (0 = all hardware threads); `tests` test pictures of
// `p`, `run(reference, tests, threads, path)` the pass.
template <class Pass>
void Measure(benchmark::State& state, const Pictures& p, int tests, const Pass& run) {
    const SimdPath path = kPaths[state.range(0)];
    const int threads = state.range(1) == 0 ? CodecExecution::HardwareThreads() : static_cast<int>(state.range(1));
    if (!CodecExecution::Supported(path)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    state.SetLabel(std::string(CodecExecution::Name(path)) + " x" + std::to_string(threads));
    std::vector<const PixelBuffer*> list;
    for (int t = 0; t < tests; ++t) list.push_back(&p.tests[t].Pixels());
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(run(p.reference.Pixels(), list, threads, path));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms/MP"] =
        benchmark::Counter(seconds * 1e3 / p.Megapixels() / static_cast<double>(state.iterations()));
}

auto SsimOf(const std::vector<Ssim::Channel>& channels) {
    return [&channels](const PixelBuffer& reference, const std::vector<const PixelBuffer*>& tests, int threads,
                       SimdPath path) { return Ssim::Means(reference, tests, channels, threads, path); };
}

const std::vector<Ssim::Channel> kY = {Ssim::Channel::Y};

void BM_SsimCompare(benchmark::State& state) { Measure(state, ThePictures(), 1, SsimOf(kChannels)); }
void BM_SsimSweep(benchmark::State& state) { Measure(state, ThePictures(), 3, SsimOf(kChannels)); }
void BM_SsimY(benchmark::State& state) {
    Measure(state, TheSmallerPictures(), static_cast<int>(state.range(2)), SsimOf(kY));
}
void BM_MsSsim(benchmark::State& state) {
    Measure(state, TheSmallerPictures(), static_cast<int>(state.range(2)),
            [](const PixelBuffer& reference, const std::vector<const PixelBuffer*>& tests, int threads, SimdPath path) {
                return MsSsim::YEach(reference, tests, threads, path);
            });
}
void BM_MsSsimFresh(benchmark::State& state) {
    Measure(state, TheSmallerPictures(), static_cast<int>(state.range(2)),
            [](const PixelBuffer& reference, const std::vector<const PixelBuffer*>& tests, int threads, SimdPath path) {
                return MsSsim().Measure(reference, tests, threads, path);
            });
}
void BM_MsSsimKept(benchmark::State& state) {
    MsSsim measurer;
    Measure(state, TheSmallerPictures(), static_cast<int>(state.range(2)),
            [&measurer](const PixelBuffer& reference, const std::vector<const PixelBuffer*>& tests, int threads,
                        SimdPath path) { return measurer.Measure(reference, tests, threads, path); });
}

void Arguments(benchmark::internal::Benchmark* b) {
    for (int path = 0; path < 4; ++path)
        for (int threads : {1, 0}) b->Args({path, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
void SideBySide(benchmark::internal::Benchmark* b) {
    for (int path = 0; path < 4; ++path)
        for (int threads : {1, 0})
            for (int tests : {1, 3}) b->Args({path, threads, tests});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_SsimCompare)->Apply(Arguments);
BENCHMARK(BM_SsimSweep)->Apply(Arguments);
BENCHMARK(BM_SsimY)->Apply(SideBySide);
BENCHMARK(BM_MsSsim)->Apply(SideBySide);
BENCHMARK(BM_MsSsimFresh)->Apply(SideBySide);
BENCHMARK(BM_MsSsimKept)->Apply(SideBySide);

}  // namespace

int main(int argc, char** argv) {
    LargeBuffers::SetLargeBufferHook(&AdviseHugePages);  // as mozaro-cli's main() does
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
