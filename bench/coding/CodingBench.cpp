// The coding library's passes on the block codec's coefficients of a 24-megapixel
// test chart (6000 x 4000) at two qualities, on one thread: counting the symbols,
// coding the segments and decoding them. The counter "ns/coef" is the time per
// coefficient (192 per block); "bytes" the coded size. Also the CRC-32C of the coded
// bytes on each path ("GB/s").

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "bench/ChartPattern.h"
#include "codec/block/CBlockCodec.h"
#include "lab/coding/BlockHuffmanCoder.h"
#include "lab/coding/Crc32c.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr std::size_t kBlock = BlockHuffmanCoder::kBlockValues;
constexpr std::size_t kRowsPerSegment = 16;

// What the timed loops read: the coefficients, one set of tables for the whole picture, and the
// coded segments in block order. Each segment covers segmentBlocks blocks, except that the last
// may have fewer.
struct Picture {
    std::vector<std::int16_t> values;
    std::size_t blocks = 0;
    std::size_t segmentBlocks = 0;
    BlockHuffmanCoder::Tables tables;
    std::vector<std::vector<std::uint8_t>> segments;
};

// Builds the picture for a quality on first request and keeps it. The library may call a benchmark
// function several times to settle its iteration count, and the chart and codec work is then not
// repeated. The references stay valid as the map grows, since each Picture has its own allocation.
const Picture& PictureAt(int quality) {
    static std::map<int, std::unique_ptr<Picture>> made;
    auto& slot = made[quality];
    if (slot) return *slot;
    std::vector<std::uint8_t> memory(PixelBuffer::StrideFor(kWidth) * kHeight);
    const PixelBuffer buffer{memory.data(), kWidth, kHeight, PixelBuffer::StrideFor(kWidth)};
    std::uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) ChartPattern::FillRow(buffer.Pixel(0, y), y, kWidth, kHeight, noise);
    CBlockCodec codec(buffer);
    // Quality 50 gives a scale of 1.0 and quality 90 gives 0.2. The blocks read below are the
    // result of this pass.
    codec.Compress({static_cast<float>(100 - quality) * 0.02f, CodecExecution::FromEnvironment()});
    slot = std::make_unique<Picture>();
    Picture& p = *slot;
    p.blocks = codec.BlockCount();
    p.segmentBlocks = kRowsPerSegment * static_cast<std::size_t>(codec.BlockCols());
    p.values.resize(p.blocks * kBlock);
    // Lays the planes of a block one after another: block 2, plane 1, coefficient 5 goes to 2 *
    // 192 + 64 + 5 = 453.
    for (std::size_t b = 0; b < p.blocks; ++b)
        for (int plane = 0; plane < 3; ++plane)
            for (int k = 0; k < 64; ++k)
                p.values[b * kBlock + static_cast<std::size_t>(64 * plane + k)] =
                    static_cast<std::int16_t>(codec.Blocks(plane)[b].m_data[k]);
    // Counts add up over all segments before the tables are built, so one set of tables serves
    // every segment. The cuts are the same as in the encoding loop below.
    BlockHuffmanCoder::Counts counts;
    for (std::size_t first = 0; first < p.blocks; first += p.segmentBlocks)
        BlockHuffmanCoder::Count(p.values.data() + first * kBlock, std::min(p.segmentBlocks, p.blocks - first), counts);
    p.tables = BlockHuffmanCoder::Build(counts);
    for (std::size_t first = 0; first < p.blocks; first += p.segmentBlocks) {
        p.segments.emplace_back();
        BlockHuffmanCoder::Encode(p.values.data() + first * kBlock, std::min(p.segmentBlocks, p.blocks - first),
                                  p.tables, p.segments.back());
    }
    return p;
}

// The rate is billions of coefficients per second, and inverting it gives nanoseconds per
// coefficient: 72 million coefficients in 0.144 s are 0.072 / 0.144 = 0.5, inverted 2 ns. The size
// comes from the cached segments, not from the timed loop.
void PerCoefficient(benchmark::State& state, const Picture& p) {
    state.counters["ns/coef"] = benchmark::Counter(static_cast<double>(p.blocks * kBlock) * 1e-9,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    std::size_t bytes = 0;
    for (const auto& s : p.segments) bytes += s.size();
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Count(benchmark::State& state) {
    const Picture& p = PictureAt(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Fresh counts for each iteration, so that no pass adds to the totals of the one before.
        BlockHuffmanCoder::Counts counts;
        for (std::size_t first = 0; first < p.blocks; first += p.segmentBlocks)
            BlockHuffmanCoder::Count(p.values.data() + first * kBlock, std::min(p.segmentBlocks, p.blocks - first),
                                     counts);
        benchmark::DoNotOptimize(counts);
    }
    PerCoefficient(state, p);
}

void BM_Encode(benchmark::State& state) {
    const Picture& p = PictureAt(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        for (std::size_t first = 0; first < p.blocks; first += p.segmentBlocks) {
            // Clearing keeps the capacity, so the buffer stops allocating once it has grown to fit
            // the largest segment.
            out.clear();
            BlockHuffmanCoder::Encode(p.values.data() + first * kBlock, std::min(p.segmentBlocks, p.blocks - first),
                                      p.tables, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    PerCoefficient(state, p);
}

void BM_Decode(benchmark::State& state) {
    const Picture& p = PictureAt(static_cast<int>(state.range(0)));
    std::vector<std::int16_t> out(p.blocks * kBlock);
    for (auto _ : state) {
        // Segments do not store their block count, so it is worked out again from the running
        // position, with the same cut as in PictureAt.
        std::size_t first = 0;
        for (const auto& s : p.segments) {
            const std::size_t blocks = std::min(p.segmentBlocks, p.blocks - first);
            if (!BlockHuffmanCoder::Decode(s.data(), s.size(), p.tables, out.data() + first * kBlock, blocks).Ok())
                state.SkipWithError("decode failed");
            first += blocks;
        }
        benchmark::DoNotOptimize(out.data());
    }
    PerCoefficient(state, p);
}

// Argument 0 runs the portable code and 1 the hardware path, which is skipped where the processor
// lacks the instruction.
void BM_Crc32c(benchmark::State& state) {
    const bool hardware = state.range(0) != 0;
    if (hardware && !Crc32c::HardwareSupported()) {
        state.SkipWithError("no crc32 instruction");
        return;
    }
    std::vector<std::uint8_t> bytes(16u << 20);
    // Fills the 16 MiB with a fixed, varied pattern, the same in every run: the first bytes are 0,
    // 187 and 119.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    for (auto _ : state) {
        const std::uint32_t crc = hardware ? Crc32c::ExtendHardware(0, bytes.data(), bytes.size())
                                           : Crc32c::ExtendPortable(0, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(crc);
    }
    // Decimal gigabytes: one pass over the 16,777,216 bytes in 1.68 ms reads as about 10.
    state.counters["GB/s"] = benchmark::Counter(static_cast<double>(bytes.size()) * 1e-9,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// The argument of these three is the quality given to PictureAt; for the CRC benchmark it selects
// the path.
BENCHMARK(BM_Count)->Arg(50)->Arg(90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Arg(50)->Arg(90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Arg(50)->Arg(90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32c)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
