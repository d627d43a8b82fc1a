// The Butteraugli adapter against libjxl's own tool on one pair:
//   butteraugli_bench ORIGINAL.bmp DISTORTED.bmp [RUNS] [--tool=PATH]
// Times RUNS calls of JxlButteraugli::Compare (MOZARO_THREADS threads, no map) and
// RUNS runs of `butteraugli_main ORIGINAL.png DISTORTED.png` on the same pair written
// as PNG files beforehand (the tool's time includes reading them, as a user of the
// tool pays it), and prints both results, their agreement, the median times and
// their ratio. Exit 1 when the two disagree by more than 1e-3 relative or the tool
// cannot be run.

#include <fcntl.h>
#include <spawn.h>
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
#include <vector>

#include "adapters/libjxl/JxlButteraugli.h"
#include "bench/butteraugli/PngFile.h"
#include "core/CodecExecution.h"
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

// Runs the tool with its standard output in `out`; false when it cannot be started
// or fails.
bool RunTool(const std::string& tool, const std::string& a, const std::string& b, const std::string& out) {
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
    if (waitpid(pid, &status, 0) != pid) return false;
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string tool = "butteraugli_main";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--tool=", 0) == 0)
            tool = arg.substr(7);
        else
            args.push_back(arg);
    }
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: %s ORIGINAL.bmp DISTORTED.bmp [RUNS] [--tool=PATH]\n", argv[0]);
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
    JxlButteraugli::Result ours;
    std::vector<double> ourTimes;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const Status status = JxlButteraugli::Compare(a, b, false, threads, &ours);
        ourTimes.push_back(Seconds(start));
        if (!status.Ok()) {
            std::fprintf(stderr, "%s\n", status.Message().c_str());
            return 1;
        }
    }

    double toolMax = 0.0;
    double toolNorm = 0.0;
    std::vector<double> toolTimes;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const bool ran = RunTool(tool, pngA, pngB, out);
        toolTimes.push_back(Seconds(start));
        if (!ran || !ReadToolOutput(out, &toolMax, &toolNorm)) {
            std::fprintf(stderr, "%s did not run or printed something else\n", tool.c_str());
            return 1;
        }
    }
    std::remove(pngA.c_str());
    std::remove(pngB.c_str());
    std::remove(out.c_str());
    rmdir(folder);

    const double ourTime = Median(ourTimes);
    const double toolTime = Median(toolTimes);
    const double maxAgreement = Relative(ours.maxDistance, toolMax);
    const double normAgreement = Relative(ours.norm3, toolNorm);
    std::printf("pair: %d x %d (%.1f MP)\n", a.width, a.height, a.width * static_cast<double>(a.height) / 1e6);
    std::printf("adapter (libjxl %s, %d threads): max %.10f  3-norm %.6f  median %.3f s of %d\n",
                JxlButteraugli::Version().c_str(), threads, ours.maxDistance, ours.norm3, ourTime, runs);
    std::printf("%s (PNG files): max %.10f  3-norm %.6f  median %.3f s of %d\n", tool.c_str(), toolMax, toolNorm,
                toolTime, runs);
    std::printf("agreement (relative): max %.2g, 3-norm %.2g\n", maxAgreement, normAgreement);
    std::printf("time ratio adapter / tool: %.3f\n", ourTime / toolTime);
    return maxAgreement <= 1e-3 && normAgreement <= 1e-3 ? 0 : 1;
}
