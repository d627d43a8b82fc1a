#include "platform/bitmap/PictureMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/resource.h>

#include "codec/block/FloatBlock.h"
#include "core/PixelBuffer.h"

namespace {

// The value of a "Name:   1234 kB" line of a /proc file, in bytes; false when absent.
bool ReadKiB(const char* file, const char* name, std::uint64_t& bytes)
{
    std::FILE* in = std::fopen(file, "re");
    if (in == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    char line[256];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, in) != nullptr) {
        unsigned long long kib = 0;
        if (std::strncmp(line, name, length) == 0 && std::sscanf(line + length, " %llu", &kib) == 1) {
            bytes = static_cast<std::uint64_t>(kib) * 1024;
            found = true;
        }
    }
    std::fclose(in);
    return found;
}

// What a soft limit leaves beside the part of it already used.
std::uint64_t LimitRoom(int resource, const char* usedName)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    std::uint64_t used = 0;
    ReadKiB("/proc/self/status", usedName, used);
    const std::uint64_t cap = static_cast<std::uint64_t>(limit.rlim_cur);
    return cap - std::min(cap, used);
}

}  // namespace

std::uint64_t PictureMemory::Need(std::int32_t width, std::int32_t height, Codecs codecs)
{
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    const std::uint64_t picture = PixelBuffer::StrideFor(width) * h;
    std::uint64_t bytes = picture * (1 + static_cast<std::uint64_t>(std::max(0, codecs.copies)));
    // Three planes (Y, Cr, Cb) of one 8 x 8 float block per started 8 x 8 square.
    const std::uint64_t blocks = ((w + 7) / 8) * ((h + 7) / 8) * 3 * sizeof(FloatBlock);
    if (codecs.block) {
        bytes += blocks;
    }
    if (codecs.blockSums) {
        bytes += blocks;
    }
    if (codecs.wavelet) {
        bytes += w * h * 3 * sizeof(std::int32_t);  // three int32 planes, one sample per pixel
    }
    return bytes;
}

std::uint64_t PictureMemory::ThreadStacks(Codecs codecs)
{
    if (!codecs.block && !codecs.wavelet) {
        return 0;
    }
    // Each thread of the worker pool gets a stack of RLIMIT_STACK's soft value (8 MiB
    // where that is unlimited). Measured: a session on 16 threads over a 64 x 64
    // picture grows by 123 MB of address space, about 16 such stacks; counting the
    // calling thread as well errs on the side of refusing, and so does a process
    // whose pool already runs.
    rlimit stack{};
    std::uint64_t perThread = std::uint64_t{8} << 20;
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) {
        perThread = static_cast<std::uint64_t>(stack.rlim_cur);
    }
    const std::uint64_t threads = static_cast<std::uint64_t>(std::max(1, codecs.threads));
    return threads * perThread;
}

bool PictureMemory::Fits(std::int32_t width, std::int32_t height, Codecs codecs)
{
    return Need(width, height, codecs) <= Room(codecs);
}

std::uint64_t PictureMemory::Room(Codecs codecs)
{
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t available = 0;
    if (ReadKiB("/proc/meminfo", "MemAvailable:", available)) {
        std::uint64_t swap = 0;
        ReadKiB("/proc/meminfo", "SwapFree:", swap);
        room = available + swap;
    }
    const std::uint64_t stacks = ThreadStacks(codecs);
    for (const std::uint64_t limit : {LimitRoom(RLIMIT_AS, "VmSize:"), LimitRoom(RLIMIT_DATA, "VmData:")}) {
        if (limit != std::numeric_limits<std::uint64_t>::max()) {
            room = std::min(room, limit - std::min(limit, stacks));
        }
    }
    return room;
}
