// The wavelet tile kernels one value at a time: the shared body over a vector of one
// integer, for any processor. These serve the plain path. With one lane every step
// takes the body's wide-step form (a whole vector per changed sample), so FromLeft is
// never called.
#include <cstdint>

#include "codec/wavelet/WaveletKernels.h"

namespace {

struct V {
    using I = std::int32_t;
    static constexpr int kLanes = 1;
    static I Load(const std::int32_t* p) { return *p; }
    static void Store(std::int32_t* p, I a) { *p = a; }
    static I Set(std::int32_t x) { return x; }
    // Wrapping, as a vector lane does (the body checks that no sum it relies on wraps).
    static I Add(I a, I b) { return static_cast<I>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)); }
    static I Sub(I a, I b) { return static_cast<I>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)); }
    static I And(I a, I b) { return a & b; }
    static I AndNot(I a, I b) { return ~a & b; }
    static I Or(I a, I b) { return a | b; }
    static I CmpEq(I a, I b) { return a == b ? -1 : 0; }
    static I CmpGt(I a, I b) { return a > b ? -1 : 0; }
    static I Top2(I a) { return static_cast<I>(static_cast<std::uint32_t>(a) >> 30); }
    static bool Any(I a) { return a != 0; }
    static I Lanes(const int* bits) { return -bits[0]; }
    template <int S>
    static I FromLeft(I a) {
        return a;
    }
};

#include "codec/wavelet/WaveletKernelBody.inl"

}  // namespace

const WaveletKernels kWaveletKernelsScalar{CompressChunkBody, nullptr, nullptr};
