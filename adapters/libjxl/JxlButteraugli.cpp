#include "adapters/libjxl/JxlButteraugli.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>

#include "core/CodecExecution.h"
#include "core/MemoryRoom.h"

#ifndef MOZARO_HAVE_LIBJXL
#define MOZARO_HAVE_LIBJXL 0
#endif
#if MOZARO_HAVE_LIBJXL
#include <jxl/butteraugli.h>
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>
#endif

namespace {

// libjxl 0.7 computes the map of one call on one thread, whatever runner it is given.
// So a tall pair is cut into bands of rows, each compared by its own call on the
// runner's threads, and the map is put together from each band's own rows. A band's
// call also sees kMargin rows above and below its own: the library's map at a pixel
// depends on the picture only within about 76 rows (its chain of finite blurs, filters
// and erosions, once at full and once at half resolution), so the map of a band's own
// rows is the whole picture's map bit for bit. Measured on photographs and codec
// outputs: 80 rows already give the same bits, 64 do not; 128 leaves room. Even, with
// even band starts, so that each band's half-resolution grid is the whole picture's.
constexpr std::uint32_t kMargin = 128;
// A band's own rows, at the least: below that the margins cost more than the threads
// gain (6 megapixels, 15 threads: 7 bands of 286 rows were about as fast as 8, and 15
// bands slower than either).
constexpr std::uint32_t kMinBandRows = 2 * kMargin;

// Measured peak of libjxl 0.7's comparison: about 235 bytes a pixel it is handed, for
// one call or for bands, with room to spare; plus our packed copies and the map.
constexpr std::uint64_t kLibraryBytesPerPixel = 256;
constexpr std::uint64_t kOurBytesPerPixel = 3 + 3 + 4;

std::uint32_t BandCount(std::uint32_t height, int threads) {
    return std::clamp<std::uint32_t>(height / kMinBandRows, 1, static_cast<std::uint32_t>(threads));
}

// The rows libjxl is handed for a picture of `height` rows in `bands` bands.
std::uint64_t RowsHanded(std::uint32_t height, std::uint32_t bands) {
    return static_cast<std::uint64_t>(height) + 2ull * kMargin * (bands - 1);
}

#if MOZARO_HAVE_LIBJXL

Status CheckPair(const PixelBuffer& original, const PixelBuffer& distorted, int threads, const void* result) {
    if (result == nullptr) return Status::Error("Butteraugli: no result given");
    if (original.width <= 0 || original.height <= 0 || original.base == nullptr)
        return Status::Error("Butteraugli: the original picture is empty");
    if (distorted.width != original.width || distorted.height != original.height || distorted.base == nullptr)
        return Status::Error("Butteraugli: the pictures differ in size");
    if (threads < 1) return Status::Error("Butteraugli: the thread count must be at least 1");
    const std::uint64_t stacks = static_cast<std::uint64_t>(threads) * MemoryRoom::StackBytes();
    if (JxlButteraugli::WorkingBytes(original.width, original.height, threads) > MemoryRoom::Room(stacks))
        return Status::Error("Butteraugli: picture too large for memory");
    return Status();
}

// The picture as it is shown, top row first, red, green, blue: what libjxl reads for
// 8-bit samples (no padding between rows).
std::vector<std::uint8_t> ShownRgb(const PixelBuffer& pixels) {
    const std::size_t width = static_cast<std::size_t>(pixels.width);
    std::vector<std::uint8_t> rgb(width * 3 * static_cast<std::size_t>(pixels.height));
    for (std::int32_t y = 0; y < pixels.height; ++y) {
        const std::uint8_t* source = pixels.Pixel(0, pixels.height - 1 - y);
        std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (std::size_t x = 0; x < width; ++x) {
            row[3 * x] = source[3 * x + 2];
            row[3 * x + 1] = source[3 * x + 1];
            row[3 * x + 2] = source[3 * x];
        }
    }
    return rgb;
}

struct ApiDeleter {
    void operator()(JxlButteraugliApi* api) const { JxlButteraugliApiDestroy(api); }
};
struct ResultDeleter {
    void operator()(JxlButteraugliResult* result) const { JxlButteraugliResultDestroy(result); }
};
struct RunnerDeleter {
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

// True for the library versions whose reach kMargin was measured on.
bool BandsProven() { return JxlDecoderVersion() / 1000 == 7; }

// One pair in bands, the map filled band by band on the runner's threads.
struct BandRun {
    const std::uint8_t* first = nullptr;
    const std::uint8_t* second = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bands = 1;
    void* runner = nullptr;  // handed to the library itself when there is one band
    const MetricCancel* cancel = nullptr;
    std::vector<float> map;  // width * height, top row first
    // Per band: 1 where it failed, 2 where it was left out for a cancel.
    std::vector<std::uint8_t> failed;
};

int NoInit(void*, std::size_t) { return 0; }

void CompareBand(void* opaque, std::uint32_t band, std::size_t) {
    BandRun& run = *static_cast<BandRun*>(opaque);
    const std::uint32_t rows = run.height / run.bands & ~1u;
    const std::uint32_t begin = band * rows;
    const std::uint32_t end = band + 1 == run.bands ? run.height : begin + rows;
    const std::uint32_t top = begin > kMargin ? begin - kMargin : 0;
    const std::uint32_t bottom = std::min(run.height, end + kMargin);
    if (run.cancel->Asked()) {
        run.failed[band] = 2;
        return;
    }

    std::unique_ptr<JxlButteraugliApi, ApiDeleter> api(JxlButteraugliApiCreate(nullptr));
    if (api == nullptr) {
        run.failed[band] = 1;
        return;
    }
    if (run.bands == 1) JxlButteraugliApiSetParallelRunner(api.get(), JxlThreadParallelRunner, run.runner);
    // butteraugli_main's settings, which the API's defaults differ from: new high
    // frequencies weigh 0.8 (the API's default is 1, neutral), and 1.0 in the input
    // is 80 nits, the tool's sRGB screen (the API's default is 255). Its third
    // setting, the X channel's weight, is 1 in both, and the API has no call for it.
    JxlButteraugliApiSetHFAsymmetry(api.get(), 0.8f);
    JxlButteraugliApiSetIntensityTarget(api.get(), 80.0f);

    // 8-bit samples are taken as sRGB and made linear by the library, as the tool
    // does with a PNG file that has no colour chunk.
    const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const std::size_t rowBytes = static_cast<std::size_t>(run.width) * 3;
    const std::size_t bytes = rowBytes * (bottom - top);
    std::unique_ptr<JxlButteraugliResult, ResultDeleter> computed(
        JxlButteraugliCompute(api.get(), run.width, bottom - top, &format, run.first + rowBytes * top, bytes, &format,
                              run.second + rowBytes * top, bytes));
    if (computed == nullptr) {
        run.failed[band] = 1;
        return;
    }
    const float* map = nullptr;
    std::uint32_t rowStride = 0;
    JxlButteraugliResultGetDistmap(computed.get(), &map, &rowStride);
    for (std::uint32_t y = begin; y < end; ++y) {
        const float* row = map + static_cast<std::size_t>(y - top) * rowStride;
        std::copy(row, row + run.width, run.map.data() + static_cast<std::size_t>(y) * run.width);
    }
}

// The tool's p-norm for p = 3, on the library's map: the mean over the pixels of d^3,
// d^6 and d^12, each taken to the power 1/3, 1/6 and 1/12, and those three averaged.
// Sums in double, in the order the pixels come; the tool's vector sums group the same
// terms differently, which moves the result by a few units in the last place of a
// double, far below the six decimals it prints.
double Norm3(const std::vector<float>& map) {
    double sum3 = 0.0;
    double sum6 = 0.0;
    double sum12 = 0.0;
    for (const float value : map) {
        const double d = value;
        const double d3 = d * (d * d);
        const double d6 = d3 * d3;
        sum3 += d3;
        sum6 += d6;
        sum12 += d6 * d6;
    }
    const double perPixel = 1.0 / static_cast<double>(map.size());
    return (std::pow(perPixel * sum3, 1.0 / 3.0) + std::pow(perPixel * sum6, 1.0 / 6.0) +
            std::pow(perPixel * sum12, 1.0 / 12.0)) /
           3.0;
}

#endif

}  // namespace

bool JxlButteraugli::Available() { return MOZARO_HAVE_LIBJXL != 0; }

std::string JxlButteraugli::Version() {
#if MOZARO_HAVE_LIBJXL
    const std::uint32_t v = JxlDecoderVersion();
    return std::to_string(v / 1000000) + "." + std::to_string(v / 1000 % 1000) + "." + std::to_string(v % 1000);
#else
    return std::string();
#endif
}

std::uint64_t JxlButteraugli::WorkingBytes(std::int32_t width, std::int32_t height, int threads) {
    if (width <= 0 || height <= 0 || threads < 1) return 0;
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t handed =
        static_cast<std::uint64_t>(width) * RowsHanded(static_cast<std::uint32_t>(height),
                                                       BandCount(static_cast<std::uint32_t>(height), threads));
    return handed * kLibraryBytesPerPixel + pixels * kOurBytesPerPixel;
}

Status JxlButteraugli::Compare(const PixelBuffer& original, const PixelBuffer& distorted, bool wantMap,
                               Result* result) {
    return Compare(original, distorted, wantMap, CodecExecution::ThreadsFromEnvironment(), result);
}

Status JxlButteraugli::Compare(const PixelBuffer& original, const PixelBuffer& distorted, bool wantMap, int threads,
                               Result* result) {
    return Compare(original, distorted, wantMap, threads, MetricCancel(), result);
}

Status JxlButteraugli::Compare(const PixelBuffer& original, const PixelBuffer& distorted, bool wantMap,
                               const MetricCancel& cancel, Result* result) {
    return Compare(original, distorted, wantMap, CodecExecution::ThreadsFromEnvironment(), cancel, result);
}

Status JxlButteraugli::Compare(const PixelBuffer& original, const PixelBuffer& distorted, bool wantMap, int threads,
                               const MetricCancel& cancel, Result* result) {
#if MOZARO_HAVE_LIBJXL
    if (Status checked = CheckPair(original, distorted, threads, result); !checked.Ok()) return checked;

    const std::vector<std::uint8_t> first = ShownRgb(original);
    const std::vector<std::uint8_t> second = ShownRgb(distorted);
    std::unique_ptr<void, RunnerDeleter> runner(
        JxlThreadParallelRunnerCreate(nullptr, static_cast<std::size_t>(threads)));
    if (runner == nullptr) throw std::bad_alloc();

    BandRun run;
    run.first = first.data();
    run.second = second.data();
    run.width = static_cast<std::uint32_t>(original.width);
    run.height = static_cast<std::uint32_t>(original.height);
    run.bands = BandsProven() ? BandCount(run.height, threads) : 1;
    run.runner = runner.get();
    run.cancel = &cancel;
    run.map.resize(static_cast<std::size_t>(run.width) * run.height);
    run.failed.assign(run.bands, 0);
    if (run.bands == 1)
        CompareBand(&run, 0, 0);
    else if (JxlThreadParallelRunner(runner.get(), &run, NoInit, CompareBand, 0, run.bands) != 0)
        return Status::Error("Butteraugli: libjxl could not run its threads");
    if (std::find(run.failed.begin(), run.failed.end(), 1) != run.failed.end())
        return Status::Error("Butteraugli: libjxl could not compare the pictures");
    if (std::find(run.failed.begin(), run.failed.end(), 2) != run.failed.end()) throw MetricCancelled();

    // The tool's first line: the largest value of the map.
    result->maxDistance = *std::max_element(run.map.begin(), run.map.end());
    result->norm3 = Norm3(run.map);
    result->map.clear();
    if (wantMap) result->map = std::move(run.map);
    return Status();
#else
    (void)original;
    (void)distorted;
    (void)wantMap;
    (void)threads;
    (void)cancel;
    (void)result;
    return Status::Error("Butteraugli is not available: built without libjxl (libjxl-dev)");
#endif
}
