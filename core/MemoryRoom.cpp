/*
 * Estimates obtainable memory as the smallest of several figures. Room starts from the system's
 * figure in /proc/meminfo, then lowers it to what LimitRoom finds left under each soft limit; the
 * largest 64-bit value stands for "no limit" throughout. PixelsFit compares a picture's bytes with
 * that result, which is a snapshot and reserves nothing.
 */
#include "core/MemoryRoom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/resource.h>

#include "core/PixelBuffer.h"

namespace {

// The value of a "Name:   1234 kB" line of a /proc file, in bytes; false when absent.
bool ReadKiB(const char* file, const char* name, std::uint64_t& bytes) {
    std::FILE* in = std::fopen(file, "re");
    if (in == nullptr) return false;
    const std::size_t length = std::strlen(name);
    char line[256];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, in) != nullptr) {
        unsigned long long kib = 0;
        // The names passed in end with the colon, so a longer label with the same beginning does
        // not match.
        if (std::strncmp(line, name, length) == 0 && std::sscanf(line + length, " %llu", &kib) == 1) {
            bytes = static_cast<std::uint64_t>(kib) * 1024;
            found = true;
        }
    }
    std::fclose(in);
    return found;
}

// What a soft limit leaves beside the part of it already used.
std::uint64_t LimitRoom(int resource, const char* usedName) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    std::uint64_t used = 0;
    // If the read fails, used stays 0 and the whole limit counts as room.
    ReadKiB("/proc/self/status", usedName, used);
    const std::uint64_t cap = static_cast<std::uint64_t>(limit.rlim_cur);
    // Use above the limit gives 0 instead of wrapping round.
    return cap - std::min(cap, used);
}

}  // namespace

namespace MemoryRoom {

std::uint64_t Room(std::uint64_t stacks) {
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t available = 0;
    if (ReadKiB("/proc/meminfo", "MemAvailable:", available)) {
        std::uint64_t swap = 0;
        ReadKiB("/proc/meminfo", "SwapFree:", swap);
        room = available + swap;
    }
    for (const std::uint64_t limit : {LimitRoom(RLIMIT_AS, "VmSize:"), LimitRoom(RLIMIT_DATA, "VmData:")}) {
        if (limit != std::numeric_limits<std::uint64_t>::max()) {
            // With 100 MiB left and 16 MiB of stacks, 84 MiB remain; stacks larger than the limit
            // leave 0.
            room = std::min(room, limit - std::min(limit, stacks));
        }
    }
    return room;
}

std::uint64_t StackBytes() {
    rlimit stack{};
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) {
        return static_cast<std::uint64_t>(stack.rlim_cur);
    }
    return std::uint64_t{8} << 20;
}

bool PixelsFit(std::int32_t width, std::int32_t height) {
    // Height must be positive, since a negative one would convert to a huge unsigned value.
    return PixelBuffer::StrideFor(width) * static_cast<std::uint64_t>(height) <= Room(0);
}

}  // namespace MemoryRoom
