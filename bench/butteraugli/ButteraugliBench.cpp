// The Butteraugli adapter against libjxl's own tool and against SSIM-Y on one pair:
//   butteraugli_bench ORIGINAL.bmp DISTORTED.bmp [RUNS] [--tool=PATH]
// RUNS rounds, each timing one call of JxlButteraugli::Compare (MOZARO_THREADS
// threads, no map), one run of `butteraugli_main ORIGINAL.png DISTORTED.png` on the
// same pair written as PNG files beforehand (the tool's time includes reading them,
// as a user of the tool pays it) and one SSIM-Y pass (Ssim::Means, Y alone, the same
// threads), side by side. Prints both Butteraugli results, their agreement, the
// median times, their CPU times (the tool's from wait4), their ratios, the load
// average and the share of CPU time the host took (steal in /proc/stat) while it
// measured. Exit 1 when the two disagree by more than 1e-3 relative or the tool
// cannot be run.
//   butteraugli_bench ORIGINAL.bmp DISTORTED.bmp [RUNS] --after-cancel
// What a cancelled comparison leaves behind: RUNS rounds of a comparison cancelled
// once it has waited 50 ms, then at once three SSIM-Y passes while the bands it left
// running finish, then the wait for those bands (a comparison of a 16 x 16 pair, which
// begins only after them), then three SSIM-Y passes with nothing else of ours running.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapters/libjxl/JxlButteraugli.h"
#include "bench/butteraugli/PngFile.h"
#include "core/Bitmap.h"
#include "core/CodecExecution.h"
#include "lab/Ssim.h"
#include "platform/bitmap/BmpReader.h"

extern char** environ;

namespace {

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double CpuSeconds(const rusage& r) {
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

double OwnCpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return CpuSeconds(r);
}

// All processors' CPU time so far and the part the host took, in ticks.
struct StealSample {
    unsigned long long total = 0;
    unsigned long long steal = 0;
};

StealSample SampleSteal() {
    std::ifstream in("/proc/stat");
    std::string cpu;
    unsigned long long fields[8] = {};
    in >> cpu;
    for (unsigned long long& f : fields) in >> f;
    StealSample s;
    for (const unsigned long long f : fields) s.total += f;
    s.steal = fields[7];
    return s;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

// Runs the tool with its standard output in `out`, its CPU time in `cpu`; false when
// it cannot be started or fails.
bool RunTool(const std::string& tool, const std::string& a, const std::string& b, const std::string& out,
             double* cpu) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {tool, a, b};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    *cpu = CpuSeconds(usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The tool prints the largest distance on its first line and "3-norm: X" on the next.
bool ReadToolOutput(const std::string& path, double* maxDistance, double* norm3) {
    std::ifstream in(path);
    std::string first;
    std::string second;
    if (!std::getline(in, first) || !std::getline(in, second)) return false;
    const std::string label = "3-norm: ";
    if (second.compare(0, label.size(), label) != 0) return false;
    *maxDistance = std::strtod(first.c_str(), nullptr);
    *norm3 = std::strtod(second.c_str() + label.size(), nullptr);
    return true;
}

double Relative(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-12); }

int AfterCancel(const PixelBuffer& a, const PixelBuffer& b, int runs, int threads) {
    const std::vector<Ssim::Channel> y = {Ssim::Channel::Y};
    const CodecExecution::SimdPath path = CodecExecution::SimdFromEnvironment();
    const auto ssimY = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < 3; ++k) (void)Ssim::Means(a, {&b}, y, threads, path);
        return Seconds(start) / 3;
    };
    const StealSample stealBefore = SampleSteal();
    const std::string loadBefore = LoadAverage();
    std::vector<double> returned, busy, leftBehind, idle;
    Bitmap tiny(16, 16);
    for (int i = 0; i < runs; ++i) {
        const std::thread::id caller = std::this_thread::get_id();
        const auto start = std::chrono::steady_clock::now();
        const MetricCancel cancel([&] { return std::this_thread::get_id() == caller && Seconds(start) >= 0.050; });
        JxlButteraugli::Result result;
        try {
            (void)JxlButteraugli::Compare(a, b, false, threads, cancel, &result);
            std::fprintf(stderr, "the comparison ended before it was cancelled\n");
            return 1;
        } catch (const MetricCancelled&) {
        }
        returned.push_back(Seconds(start));
        busy.push_back(ssimY());
        const auto wait = std::chrono::steady_clock::now();
        (void)JxlButteraugli::Compare(tiny.Pixels(), tiny.Pixels(), false, 1, &result);
        leftBehind.push_back(Seconds(wait));
        idle.push_back(ssimY());
    }
    const StealSample stealAfter = SampleSteal();
    const double ticks = static_cast<double>(stealAfter.total - stealBefore.total);
    const double steal = ticks > 0 ? 100.0 * static_cast<double>(stealAfter.steal - stealBefore.steal) / ticks : 0.0;
    std::printf("pair: %d x %d, %d threads, %d rounds (medians)\n", a.width, a.height, threads, runs);
    std::printf("cancelled comparison returned after %.3f s (asked to stop from 0.050 s on)\n", Median(returned));
    std::printf("SSIM-Y while its bands finish: %.4f s; the bands' rest: %.3f s; SSIM-Y after: %.4f s (%.2fx)\n",
                Median(busy), Median(leftBehind), Median(idle), Median(busy) / Median(idle));
    std::printf("load average %s before, %s after; host steal %.1f %%\n", loadBefore.c_str(), LoadAverage().c_str(),
                steal);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string tool = "butteraugli_main";
    bool afterCancel = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--tool=", 0) == 0)
            tool = arg.substr(7);
        else if (arg == "--after-cancel")
            afterCancel = true;
        else
            args.push_back(arg);
    }
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: %s ORIGINAL.bmp DISTORTED.bmp [RUNS] [--tool=PATH | --after-cancel]\n", argv[0]);
        return 2;
    }
    const int runs = args.size() == 3 ? std::max(1, std::atoi(args[2].c_str())) : 3;
    if (!JxlButteraugli::Available()) {
        std::fprintf(stderr, "Butteraugli is not available: built without libjxl (libjxl-dev)\n");
        return 1;
    }

    BmpReader::Result original = BmpReader::LoadFile(args[0]);
    BmpReader::Result distorted = BmpReader::LoadFile(args[1]);
    for (const BmpReader::Result* r : {&original, &distorted})
        if (!r->status.Ok()) {
            std::fprintf(stderr, "%s\n", r->status.Message().c_str());
            return 1;
        }
    const PixelBuffer& a = original.bitmap->Pixels();
    const PixelBuffer& b = distorted.bitmap->Pixels();
    if (afterCancel) return AfterCancel(a, b, runs, CodecExecution::ThreadsFromEnvironment());

    char folder[] = "/tmp/butteraugli_bench.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string pngA = std::string(folder) + "/original.png";
    const std::string pngB = std::string(folder) + "/distorted.png";
    const std::string out = std::string(folder) + "/out.txt";
    if (!WritePngFile(pngA, a) || !WritePngFile(pngB, b)) {
        std::fprintf(stderr, "cannot write the PNG files in %s\n", folder);
        return 1;
    }

    const int threads = CodecExecution::ThreadsFromEnvironment();
    const std::string loadBefore = LoadAverage();
    const StealSample stealBefore = SampleSteal();
    JxlButteraugli::Result ours;
    double toolMax = 0.0;
    double toolNorm = 0.0;
    double ssimY = 0.0;
    std::vector<double> ourTimes, ourCpu, toolTimes, toolCpu, ssimTimes;
    for (int i = 0; i < runs; ++i) {
        const double cpuBefore = OwnCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        const Status status = JxlButteraugli::Compare(a, b, false, threads, &ours);
        ourTimes.push_back(Seconds(start));
        ourCpu.push_back(OwnCpuSeconds() - cpuBefore);
        if (!status.Ok()) {
            std::fprintf(stderr, "%s\n", status.Message().c_str());
            return 1;
        }
        double cpu = 0.0;
        start = std::chrono::steady_clock::now();
        const bool ran = RunTool(tool, pngA, pngB, out, &cpu);
        toolTimes.push_back(Seconds(start));
        toolCpu.push_back(cpu);
        if (!ran || !ReadToolOutput(out, &toolMax, &toolNorm)) {
            std::fprintf(stderr, "%s did not run or printed something else\n", tool.c_str());
            return 1;
        }
        start = std::chrono::steady_clock::now();
        ssimY = Ssim::Means(a, {&b}, {Ssim::Channel::Y}, threads, CodecExecution::SimdFromEnvironment())[0][0];
        ssimTimes.push_back(Seconds(start));
    }
    const StealSample stealAfter = SampleSteal();
    const std::string loadAfter = LoadAverage();
    std::remove(pngA.c_str());
    std::remove(pngB.c_str());
    std::remove(out.c_str());
    rmdir(folder);

    const double ourTime = Median(ourTimes);
    const double toolTime = Median(toolTimes);
    const double ssimTime = Median(ssimTimes);
    const double maxAgreement = Relative(ours.maxDistance, toolMax);
    const double normAgreement = Relative(ours.norm3, toolNorm);
    const double ticks = static_cast<double>(stealAfter.total - stealBefore.total);
    const double steal = ticks > 0 ? 100.0 * static_cast<double>(stealAfter.steal - stealBefore.steal) / ticks : 0.0;
    std::printf("pair: %d x %d (%.1f MP)\n", a.width, a.height, a.width * static_cast<double>(a.height) / 1e6);
    std::printf("adapter (libjxl %s, %d threads): max %.10f  3-norm %.6f  median %.3f s of %d, CPU %.3f s\n",
                JxlButteraugli::Version().c_str(), threads, ours.maxDistance, ours.norm3, ourTime, runs,
                Median(ourCpu));
    std::printf("%s (PNG files): max %.10f  3-norm %.6f  median %.3f s of %d, CPU %.3f s\n", tool.c_str(), toolMax,
                toolNorm, toolTime, runs, Median(toolCpu));
    std::printf("SSIM-Y (%d threads): %.8f  median %.4f s of %d\n", threads, ssimY, ssimTime, runs);
    std::printf("agreement (relative): max %.2g, 3-norm %.2g\n", maxAgreement, normAgreement);
    std::printf("time ratio adapter / tool: %.3f\n", ourTime / toolTime);
    std::printf("time ratio adapter / SSIM-Y: %.1f, tool / SSIM-Y: %.1f\n", ourTime / ssimTime, toolTime / ssimTime);
    std::printf("load average %s before, %s after; host steal %.1f %%\n", loadBefore.c_str(), loadAfter.c_str(), steal);
    return maxAgreement <= 1e-3 && normAgreement <= 1e-3 ? 0 : 1;
}
