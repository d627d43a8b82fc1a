// What the memory rule of a set sweep lets it hold at once, for the benchmark to set
// beside the run's peak: each picture weighed as DatasetMode weighs it (both codecs,
// three result copies for the metrics pass, the block codec's sums; a picture of at
// least 2^21 pixels on all threads and alone), and the most the gate can admit
// together: the largest picture run alone, or the JOBS largest of the others side by
// side, whichever is more. The process's own memory (code, libraries, the points
// table) comes on top.
//
//   set_memory JOBS THREADS WxH...      prints the figure in bytes, and per picture

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "codec/PictureMemory.h"

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: set_memory JOBS THREADS WxH...\n");
        return 2;
    }
    const int jobs = std::atoi(argv[1]);
    const int threads = std::atoi(argv[2]);
    if (jobs < 1 || threads < 1) {
        std::fprintf(stderr, "set_memory: JOBS and THREADS must be positive\n");
        return 2;
    }
    constexpr std::int64_t kLargePixels = std::int64_t{1} << 21;
    const PictureMemory::Codecs side{.block = true, .wavelet = true, .threads = 1, .copies = 3, .blockSums = true};
    PictureMemory::Codecs alone = side;
    alone.threads = threads;
    std::uint64_t largestAlone = 0;
    std::vector<std::uint64_t> others;
    std::uint64_t pixels = 0;
    for (int i = 3; i < argc; ++i) {
        int w = 0;
        int h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w < 1 || h < 1) {
            std::fprintf(stderr, "set_memory: bad size '%s'\n", argv[i]);
            return 2;
        }
        pixels += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
        const bool runsAlone = jobs == 1 || std::int64_t{w} * h >= kLargePixels;
        const std::uint64_t need = PictureMemory::Need(w, h, runsAlone ? alone : side);
        std::printf("%s %s %llu\n", argv[i], runsAlone ? "alone" : "side", static_cast<unsigned long long>(need));
        if (runsAlone)
            largestAlone = std::max(largestAlone, need);
        else
            others.push_back(need);
    }
    std::sort(others.begin(), others.end(), std::greater<>());
    std::uint64_t together = 0;
    for (std::size_t i = 0; i < others.size() && i < static_cast<std::size_t>(jobs); ++i) together += others[i];
    std::printf("rule %llu\n", static_cast<unsigned long long>(std::max(largestAlone, together)));
    return 0;
}
