// A codec of outside commands (adapters/command) on a picture of 1 or 6 megapixels:
// `cmd:copy`, whose commands copy their input to their output (sh -c 'cp ...'), is
// the cost of the run itself (the private folder, the picture written as PPM or BMP,
// the start, the wait, the file read back, the decoded picture checked); `cmd:cwebp`
// (cwebp -q 75 and dwebp -ppm, where installed) shows it beside a real encoder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "adapters/command/CodecsFile.h"
#include "adapters/command/CommandCodec.h"
#include "core/Bitmap.h"

namespace {

const char* const kCodecs =
    "[copy-ppm]\n"
    "encode = sh -c 'cp \"$0\" \"$1\"' {input} {output} {quality}\n"
    "decode = cp {input} {output}\n"
    "extension = .ppm\n"
    "[copy-bmp]\n"
    "encode = sh -c 'cp \"$0\" \"$1\"' {input} {output} {quality}\n"
    "decode = cp {input} {output}\n"
    "input = bmp\n"
    "extension = .bmp\n"
    "[cwebp]\n"
    "encode = cwebp -quiet -q {quality} {input} -o {output}\n"
    "decode = dwebp -quiet {input} -ppm -o {output}\n"
    "extension = .webp\n";

std::unique_ptr<ReferenceCodec> Codec(int index) {
    std::vector<CommandCodecDefinition> definitions;
    if (!CodecsFile::Parse(kCodecs, "bench", &definitions).Ok()) std::abort();
    return std::move(CommandCodec::Create(std::move(definitions))[static_cast<std::size_t>(index)]);
}

// A smooth picture with some texture, so that cwebp has real work.
std::unique_ptr<Bitmap> Picture(std::int32_t width, std::int32_t height) {
    auto picture = std::make_unique<Bitmap>(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                picture->Pixels().Pixel(x, y)[c] =
                    static_cast<std::uint8_t>((x * (c + 1) / 7 + y / 5 + ((x * 31 + y * 17 + c) % 13)) & 255);
    return picture;
}

void Run(benchmark::State& state, bool decode) {
    const std::unique_ptr<ReferenceCodec> codec = Codec(static_cast<int>(state.range(0)));
    if (state.range(0) == 2 && std::system("command -v cwebp >/dev/null && command -v dwebp >/dev/null") != 0) {
        state.SkipWithError("cwebp or dwebp is not installed");
        return;
    }
    const std::int32_t side = state.range(1) == 1 ? 1024 : 3000;
    const std::int32_t height = state.range(1) == 1 ? 1024 : 2000;
    const std::unique_ptr<Bitmap> picture = Picture(side, height);
    Bitmap out(side, height);
    std::vector<std::uint8_t> file;
    if (!codec->Encode(picture->Pixels(), 75, 1, &file).Ok()) {
        state.SkipWithError("encode failed");
        return;
    }
    for (auto _ : state) {
        const Status status = decode ? codec->Decode(file.data(), file.size(), 1, out.Pixels())
                                     : codec->Encode(picture->Pixels(), 75, 1, &file);
        if (!status.Ok()) {
            state.SkipWithError(status.Message().c_str());
            return;
        }
    }
    state.SetLabel(codec->Name() + ", " + std::to_string(file.size()) + " bytes");
}

void BM_Encode(benchmark::State& state) { Run(state, false); }
void BM_Decode(benchmark::State& state) { Run(state, true); }

// Arguments: the codec (0 copy-ppm, 1 copy-bmp, 2 cwebp) and the megapixels (1, 6).
BENCHMARK(BM_Encode)->ArgsProduct({{0, 1, 2}, {1, 6}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode)->ArgsProduct({{0, 1, 2}, {1, 6}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
