#include "core/CodecExecution.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace CodecExecution {

namespace {

constexpr int kMaxThreads = 1024;

}  // namespace

bool Supported(SimdPath path) {
    switch (path) {
    case SimdPath::Plain: return true;
#if defined(__x86_64__) && defined(MOZARO_HAVE_SIMD_KERNELS)
    // SSE2 is part of every x86-64 processor. The AVX checks of the compiler's
    // run-time library also test that the system saves the wide registers.
    case SimdPath::Sse2: return true;
    case SimdPath::Avx2: return __builtin_cpu_supports("avx2");
    case SimdPath::Avx512: return __builtin_cpu_supports("avx512f");
#else
    case SimdPath::Sse2:
    case SimdPath::Avx2:
    case SimdPath::Avx512: return false;
#endif
    }
    return false;
}

SimdPath Widest() {
    for (SimdPath path : {SimdPath::Avx512, SimdPath::Avx2, SimdPath::Sse2}) {
        if (Supported(path)) return path;
    }
    return SimdPath::Plain;
}

const char* Name(SimdPath path) {
    switch (path) {
    case SimdPath::Plain: return "plain";
    case SimdPath::Sse2: return "sse2";
    case SimdPath::Avx2: return "avx2";
    case SimdPath::Avx512: return "avx512";
    }
    return "plain";
}

SimdPath SimdFromEnvironment() {
    const char* text = std::getenv("MOZARO_SIMD");
    if (text == nullptr) return Widest();
    // From the widest down: a request for a path the processor lacks gets the widest
    // one below it that it has.
    const SimdPath order[] = {SimdPath::Avx512, SimdPath::Avx2, SimdPath::Sse2, SimdPath::Plain};
    bool named = false;
    for (SimdPath path : order) {
        if (!named && std::strcmp(text, Name(path)) != 0) continue;
        named = true;
        if (Supported(path)) return path;
    }
    return Widest();
}

int HardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    if (n == 0) return 1;
    return n > static_cast<unsigned>(kMaxThreads) ? kMaxThreads : static_cast<int>(n);
}

int ThreadsFromEnvironment() {
    const char* text = std::getenv("MOZARO_THREADS");
    if (text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (*end == '\0' && value >= 1 && value <= kMaxThreads) return static_cast<int>(value);
    }
    return HardwareThreads();
}

Settings FromEnvironment() { return Settings{SimdFromEnvironment(), ThreadsFromEnvironment()}; }

}  // namespace CodecExecution
