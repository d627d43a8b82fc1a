#include "adapters/libjxl/JxlButteraugli.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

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
// So a tall pair is cut into bands of rows (at most one a thread), each compared by
// its own call on a thread of its own, and the map is put together from each band's own rows. A band's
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

// One pair in bands, each band on a thread of its own, the map filled band by band.
// Shared by the caller and the bands' threads: a caller that is cancelled while bands
// still run returns at once and leaves them the run, which they finish and free.
struct BandRun {
    std::vector<std::uint8_t> first;  // ShownRgb of the pictures
    std::vector<std::uint8_t> second;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bands = 1;
    void* runner = nullptr;  // handed to the library itself when there is one band
    std::vector<float> map;  // width * height, top row first
    // Per band: 1 where it failed, 2 where it was left out for a cancel.
    std::vector<std::uint8_t> failed;

    // Under `lock`: the caller's token, asked only while the caller waits (null once
    // it has left), and the bands still running.
    std::mutex lock;
    std::condition_variable finished;
    const MetricCancel* cancel = nullptr;
    std::uint32_t running = 0;
    // Per band, the system's id of its thread while the band runs there, else 0.
    std::vector<pid_t> threadIds;

    bool CancelAsked() {
        const std::lock_guard<std::mutex> hold(lock);
        return cancel == nullptr || cancel->Asked();
    }
};

// How often a caller waiting for bands asks its token.
constexpr std::chrono::milliseconds kCancelPoll{5};

// The bands' threads of every run, left behind by cancelled callers or not: a new
// comparison starts only once the ones before have ended (their working images are
// gigabytes on large pictures), and the program does not end under them.
class BandThreads {
public:
    void Started() {
        const std::lock_guard<std::mutex> hold(m_lock);
        ++m_running;
    }
    // Told under the lock, so that the waiting end of the program cannot go on
    // before the thread has let go of this object.
    void Ended() {
        const std::lock_guard<std::mutex> hold(m_lock);
        --m_running;
        m_ended.notify_all();
    }
    // Asks `cancel` (where given) every kCancelPoll while it waits, and throws
    // MetricCancelled when it says stop.
    void WaitForNone(const MetricCancel* cancel) {
        std::unique_lock<std::mutex> hold(m_lock);
        while (!m_ended.wait_for(hold, kCancelPoll, [this] { return m_running == 0; }))
            if (cancel != nullptr && cancel->Asked()) throw MetricCancelled();
    }
    ~BandThreads() { WaitForNone(nullptr); }

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    int m_running = 0;
};

BandThreads& TheBandThreads() {
    static BandThreads threads;
    return threads;
}

void CompareBand(BandRun& run, std::uint32_t band) {
    const std::uint32_t rows = run.height / run.bands & ~1u;
    const std::uint32_t begin = band * rows;
    const std::uint32_t end = band + 1 == run.bands ? run.height : begin + rows;
    const std::uint32_t top = begin > kMargin ? begin - kMargin : 0;
    const std::uint32_t bottom = std::min(run.height, end + kMargin);
    if (run.CancelAsked()) {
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
        JxlButteraugliCompute(api.get(), run.width, bottom - top, &format, run.first.data() + rowBytes * top, bytes,
                              &format, run.second.data() + rowBytes * top, bytes));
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

// Starts every band of `shared` on a thread of its own (a band whose thread cannot be
// had runs here, before the others are started).
void RunBands(const std::shared_ptr<BandRun>& shared) {
    BandRun& run = *shared;
    run.threadIds.assign(run.bands, 0);
    for (std::uint32_t band = 0; band < run.bands; ++band) {
        {
            const std::lock_guard<std::mutex> hold(run.lock);
            ++run.running;
        }
        const auto body = [shared, band] {
            CompareBand(*shared, band);
            {
                const std::lock_guard<std::mutex> hold(shared->lock);
                --shared->running;
                shared->threadIds[band] = 0;
            }
            shared->finished.notify_all();
        };
        TheBandThreads().Started();
        try {
            std::thread([shared, band, body] {
                {
                    const std::lock_guard<std::mutex> hold(shared->lock);
                    shared->threadIds[band] = static_cast<pid_t>(syscall(SYS_gettid));
                }
                body();
                TheBandThreads().Ended();
            }).detach();
        } catch (const std::system_error&) {
            TheBandThreads().Ended();
            body();
        }
    }
}

// The bands a cancelled caller leaves running are of no use: their threads get the
// lowest priority (on Linux each thread has a nice value of its own), so that the work
// that replaced them runs first (bench/README.md, butteraugli_bench --after-cancel).
// Called under run.lock.
void LeaveBehind(const BandRun& run) {
    for (const pid_t id : run.threadIds)
        if (id != 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(id), 19);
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
    // The bands a cancelled comparison left running end first: their memory is
    // counted as free below.
    TheBandThreads().WaitForNone(&cancel);
    if (Status checked = CheckPair(original, distorted, threads, result); !checked.Ok()) return checked;
    cancel.Check();

    const std::shared_ptr<BandRun> shared = std::make_shared<BandRun>();
    BandRun& run = *shared;
    run.first = ShownRgb(original);
    run.second = ShownRgb(distorted);
    run.width = static_cast<std::uint32_t>(original.width);
    run.height = static_cast<std::uint32_t>(original.height);
    run.bands = BandsProven() ? BandCount(run.height, threads) : 1;
    run.cancel = &cancel;
    run.map.resize(static_cast<std::size_t>(run.width) * run.height);
    run.failed.assign(run.bands, 0);
    if (run.bands == 1) {
        std::unique_ptr<void, RunnerDeleter> runner(
            JxlThreadParallelRunnerCreate(nullptr, static_cast<std::size_t>(threads)));
        if (runner == nullptr) throw std::bad_alloc();
        run.runner = runner.get();
        CompareBand(run, 0);
    } else {
        RunBands(shared);
        // The caller waits, asking its token now and then; the bands ask it as they
        // begin. Told to stop, it leaves the bands that have begun to finish by
        // themselves (a library call cannot be cut short).
        std::unique_lock<std::mutex> hold(run.lock);
        while (!run.finished.wait_for(hold, kCancelPoll, [&run] { return run.running == 0; }))
            if (cancel.Asked()) {
                run.cancel = nullptr;
                LeaveBehind(run);
                throw MetricCancelled();
            }
        run.cancel = nullptr;
    }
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
