// What the lab window computes on its own thread when a plane or a per-block map is
// shown, on a 24-megapixel pair: `BM_PlaneGrey` one picture's Y plane in grey,
// `BM_PlaneDifference` the Cr plane's difference, `BM_BlockError` each 8 x 8 block's
// MSE, `BM_CodedBits` each block's bits in the Huffman-coded file at quality 50 (its
// argument the thread count).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/ChartPattern.h"
#include "core/Bitmap.h"
#include "lab/BlockGrid.h"
#include "lab/PlanePicture.h"
#include "lab/session/BlockCodedBits.h"

namespace {

struct Pair {
    int width = 6000, height = 4000;
    Bitmap a{6000, 4000};
    Bitmap b{6000, 4000};
    Bitmap out{6000, 4000};
    Pair() {
        std::uint32_t noise = 12345;
        for (int y = 0; y < height; ++y) ChartPattern::FillRow(a.Pixels().Pixel(0, y), y, width, height, noise);
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < 3 * width; ++i) {
                noise = noise * 1664525u + 1013904223u;
                b.Pixels().Pixel(0, y)[i] = ChartPattern::Clamp(a.Pixels().Pixel(0, y)[i] + static_cast<int>((noise >> 16) % 9) - 4);
            }
    }
};

Pair& ThePair() {
    static Pair pair;
    return pair;
}

void BM_PlaneGrey(benchmark::State& state) {
    Pair& p = ThePair();
    for (auto _ : state) PlanePicture::Grey(p.a.Pixels(), PlanePicture::Plane::Y, p.out.Pixels());
}

void BM_PlaneDifference(benchmark::State& state) {
    Pair& p = ThePair();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlanePicture::Difference(p.a.Pixels(), p.b.Pixels(), PlanePicture::Plane::Cr));
}

void BM_BlockError(benchmark::State& state) {
    Pair& p = ThePair();
    for (auto _ : state) benchmark::DoNotOptimize(BlockGrid::MeanSquaredError(p.a.Pixels(), p.b.Pixels()));
}

void BM_CodedBits(benchmark::State& state) {
    Pair& p = ThePair();
    for (auto _ : state)
        benchmark::DoNotOptimize(BlockCodedBits::Huffman(p.a.Pixels(), 50, static_cast<int>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_PlaneGrey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaneDifference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockError)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CodedBits)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
