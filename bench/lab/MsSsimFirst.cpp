// MS-SSIM's first call in a program against its later calls and against SSIM-Y, on
// one pair, in this process alone (so the first call really is the program's first):
//   msssim_first ORIGINAL.bmp DISTORTED.bmp [CALLS] [--small-pages] [--prepared]
// One SSIM-Y pass first (the worker threads and their rows made), then CALLS calls of
// MsSsim::YEach (default 5), then CALLS SSIM-Y passes (Ssim::Means, Y alone), on
// MOZARO_THREADS threads with MOZARO_SIMD's path, large buffers with the program's
// huge-page advice (none with --small-pages). With --prepared the shared measurer's
// memory is made ready first (MsSsim::PrepareShared, timed apart), as the lab window
// does when a picture opens. Prints each call's time, the first call against the median of
// the later ones, and that median against SSIM-Y's. Run it several times: each run is
// one first call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/CodecExecution.h"
#include "core/HugePages.h"
#include "core/LargeBuffers.h"
#include "lab/MsSsim.h"
#include "lab/Ssim.h"
#include "platform/bitmap/BmpReader.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <class Body>
double Milliseconds(Body&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool smallPages = false;
    bool prepared = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--small-pages")
            smallPages = true;
        else if (std::string(argv[i]) == "--prepared")
            prepared = true;
        else
            args.push_back(argv[i]);
    }
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: %s ORIGINAL.bmp DISTORTED.bmp [CALLS] [--small-pages] [--prepared]\n", argv[0]);
        return 2;
    }
    const int calls = args.size() == 3 ? std::max(2, std::atoi(args[2].c_str())) : 5;
    if (!smallPages) LargeBuffers::SetLargeBufferHook(&AdviseHugePages);  // as the programs' main() do
    BmpReader::Result a = BmpReader::LoadFile(args[0]);
    BmpReader::Result b = BmpReader::LoadFile(args[1]);
    for (const BmpReader::Result* r : {&a, &b})
        if (!r->status.Ok()) {
            std::fprintf(stderr, "%s\n", r->status.Message().c_str());
            return 1;
        }
    const PixelBuffer& original = a.bitmap->Pixels();
    const PixelBuffer& distorted = b.bitmap->Pixels();
    const int threads = CodecExecution::ThreadsFromEnvironment();
    const CodecExecution::SimdPath path = CodecExecution::SimdFromEnvironment();
    const std::vector<Ssim::Channel> y = {Ssim::Channel::Y};
    double sink = Ssim::Means(original, {&distorted}, y, threads, path)[0][0];
    const double prepare = prepared ? Milliseconds([&] {
        MsSsim::PrepareShared(original.width, original.height, 1, threads);
    })
                                    : 0.0;
    std::vector<double> ms;
    for (int i = 0; i < calls; ++i)
        ms.push_back(Milliseconds([&] { sink += *MsSsim::YEach(original, {&distorted}, threads, path)[0]; }));
    std::vector<double> ssim;
    for (int i = 0; i < calls; ++i)
        ssim.push_back(Milliseconds([&] { sink += Ssim::Means(original, {&distorted}, y, threads, path)[0][0]; }));
    const double later = Median(std::vector<double>(ms.begin() + 1, ms.end()));
    const double ssimY = Median(ssim);
    std::printf("%d x %d, %d threads, %s%s%s: ", original.width, original.height, threads,
                CodecExecution::Name(path), smallPages ? ", small pages" : "", prepared ? ", prepared" : "");
    if (prepared) std::printf("prepare %.2f ms, ", prepare);
    std::printf("MS-SSIM calls");
    for (const double t : ms) std::printf(" %.2f", t);
    std::printf(" ms; SSIM-Y %.2f ms; first / later %.2f, later / SSIM-Y %.2f (%g)\n", ssimY, ms[0] / later,
                later / ssimY, sink);
    return 0;
}
