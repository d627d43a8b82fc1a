#pragma once

// How the codecs run on this machine: which vector width the codecs' kernels use
// and how many threads share a pass. Every path gives the same bytes; they differ only
// in speed. The defaults come from the environment:
//   MOZARO_SIMD    = plain | sse2 | avx2 | avx512   (default: the widest the processor has)
//   MOZARO_THREADS = a positive count               (default: all hardware threads)
namespace CodecExecution {

enum class SimdPath {
    Plain,   // the scalar kernels, one value at a time (any processor)
    Sse2,    // 2 doubles per vector
    Avx2,    // 4 doubles per vector
    Avx512,  // 8 doubles per vector
};

// True when this build has the path and the processor (and system) can run it.
bool Supported(SimdPath path);
// The widest supported path.
SimdPath Widest();
// "plain", "sse2", "avx2" or "avx512".
const char* Name(SimdPath path);

// MOZARO_SIMD when it names a supported path; a named path the processor lacks falls
// back to the widest supported one below it; unset or unknown gives Widest().
SimdPath SimdFromEnvironment();
// MOZARO_THREADS when it is a whole number from 1 to 1024, else all hardware threads.
int ThreadsFromEnvironment();

// How one codec pass runs: the kernels of `simd` (the scalar ones where the processor
// lacks it) on `threads` threads.
struct Settings {
    SimdPath simd;
    int threads;
};
// SimdFromEnvironment() and ThreadsFromEnvironment(): what the window and the
// command-line runner run with.
Settings FromEnvironment();
// Hardware threads, at least 1.
int HardwareThreads();

}  // namespace CodecExecution
