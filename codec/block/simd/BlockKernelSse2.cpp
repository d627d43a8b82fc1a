// The block codec's kernels with SSE2: 2 doubles per vector. Built without any extra
// instruction-set flag (SSE2 belongs to every x86-64 processor).
#include <emmintrin.h>

#include <cstddef>

#include "codec/block/BlockKernelTuning.h"
#include "codec/block/BlockKernels.h"

namespace {

// The shared body included below is compiled against this type; the unnamed namespace keeps its V
// and body functions private to this translation unit.
struct V {
    using D = __m128d;
    static constexpr int kLanes = 2;
    static constexpr BlockKernelTuning kTuning = kBlockTuningSse2;
    using Slot = V;  // the vectors of the exact forward sums after an estimate
    static D Zero() { return _mm_setzero_pd(); }
    static D Set(double x) { return _mm_set1_pd(x); }
    // Load and Store need p aligned to 16 bytes; the float and int forms below accept unaligned
    // addresses.
    static D Load(const double* p) { return _mm_load_pd(p); }
    static void Store(double* p, D a) { _mm_store_pd(p, a); }
    static D Mul(D a, D b) { return _mm_mul_pd(a, b); }
    static D Add(D a, D b) { return _mm_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm_sub_pd(a, b); }
    // When a lane holds a NaN, or two zeros, Min and Max return b, so operand order matters.
    static D Min(D a, D b) { return _mm_min_pd(a, b); }
    static D Max(D a, D b) { return _mm_max_pd(a, b); }
    // Reads exactly two floats (8 bytes), so it can end at the last element of an array.
    static D LoadFloat(const float* p) {
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }
    static D IntsToDouble(const int* p) {
        return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    static D RoundToFloat(D a) { return _mm_cvtps_pd(_mm_cvtpd_ps(a)); }
    static D RoundToFloatNormal(D a) { return RoundToFloat(a); }  // SSE2 keeps the conversions
    static void StoreFloat(float* p, D a) { _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(a)); }
    // Truncation is toward zero, so -2.7 stores -2.0; NaN or values outside int range become
    // INT_MIN first.
    static void StoreTruncatedFloat(float* p, D a) {
        _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtepi32_ps(_mm_cvttpd_epi32(a)));
    }
    static void StoreTruncatedInts(int* p, D a) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_cvttpd_epi32(a));
    }
    // The comparison gives an all-ones mask where x > 0, so zero, negative and NaN lanes take b: x
    // = {3, 0} yields {a[0], b[1]}.
    static D PositiveOr(D x, D a, D b) {
        const D positive = _mm_cmpgt_pd(x, _mm_setzero_pd());
        return _mm_or_pd(_mm_and_pd(positive, a), _mm_andnot_pd(positive, b));
    }
    // Bit i stands for p[i]: with only p[0] and p[5] nonzero, 1 | (2 << 4) = 0x21. NaN counts as
    // nonzero, -0.0 as zero.
    static unsigned NonzeroBits8(const float* p) {
        const __m128 zero = _mm_setzero_ps();
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(p), zero)) |
                                     (_mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(p + 4), zero)) << 4));
    }
    // -0.0 has only the sign bit set, and andnot clears it.
    static D Abs(D a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
    // Both lanes must compare less; a NaN in either makes this false.
    static bool AllLess(D a, D b) { return _mm_movemask_pd(_mm_cmplt_pd(a, b)) == 0x3; }
};

#include "codec/block/BlockKernelBody.inl"

}  // namespace

const BlockKernels kBlockKernelsSse2{ForwardSamplesBody, ForwardPixelsBody, InverseSamplesBody, InversePixelsBody,
                                     RoundAccumulatorsBody};
