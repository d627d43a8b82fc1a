// The block codec's kernels with AVX-512F: 8 doubles per vector. Built with -mavx512f
// and -mno-fma; nothing here may run before the caller has checked the processor.
#include <immintrin.h>

#include <cstddef>

#include "codec/block/BlockKernelTuning.h"
#include "codec/block/BlockKernels.h"
#include "codec/block/FloatRounding.h"

namespace {

#include "codec/block/simd/Avx2Vector.inl"

// The zero-masked forms with every lane selected are the same operations as the
// unmasked ones; GCC 12's unmasked ones trip its own uninitialised-value warning.
struct V {
    using D = __m512d;
    static constexpr int kLanes = 8;
    static constexpr BlockKernelTuning kTuning = kBlockTuningAvx512;
    // The vectors of the exact forward sums after an estimate: 4 lanes (AVX2, which
    // AVX-512F includes), as the tuning says.
    using Slot = Avx2Vector;
    static D Zero() { return _mm512_setzero_pd(); }
    static D Set(double x) { return _mm512_set1_pd(x); }
    static D Load(const double* p) { return _mm512_load_pd(p); }
    static void Store(double* p, D a) { _mm512_store_pd(p, a); }
    static D Mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D Add(D a, D b) { return _mm512_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm512_sub_pd(a, b); }
    static D Min(D a, D b) { return _mm512_maskz_min_pd(0xFF, a, b); }
    static D Max(D a, D b) { return _mm512_maskz_max_pd(0xFF, a, b); }
    static __m256 ToFloat(D a) { return _mm512_maskz_cvtpd_ps(0xFF, a); }
    static D FromFloat(__m256 a) { return _mm512_maskz_cvtps_pd(0xFF, a); }
    static D LoadFloat(const float* p) { return FromFloat(_mm256_loadu_ps(p)); }
    static D IntsToDouble(const int* p) {
        return _mm512_maskz_cvtepi32_pd(0xFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    static __m256i Truncate(D a) { return _mm512_maskz_cvttpd_epi32(0xFF, a); }
    static D RoundToFloat(D a) { return FromFloat(ToFloat(a)); }
    // FloatRounding::RoundBits in each lane, with the lowest kept bit as a lane mask:
    // bits + (2^28 - 1), plus 1 where that bit is set, then the 29 bits cleared. Four
    // instructions instead of the shift-and-mask form's five.
    static D RoundToFloatNormal(D a) {
        using namespace FloatRounding;
        const __m512i bits = _mm512_castpd_si512(a);
        const __mmask8 odd = _mm512_test_epi64_mask(bits, _mm512_set1_epi64(static_cast<long long>(kLowestKept)));
        const __m512i up = _mm512_maskz_add_epi64(0xFF, bits, _mm512_set1_epi64(static_cast<long long>(kHalfMinusOne)));
        const __m512i even = _mm512_mask_add_epi64(up, odd, up, _mm512_set1_epi64(1));
        return _mm512_castsi512_pd(
            _mm512_maskz_and_epi64(0xFF, even, _mm512_set1_epi64(static_cast<long long>(kKeep))));
    }
    static void StoreFloat(float* p, D a) { _mm256_storeu_ps(p, ToFloat(a)); }
    static void StoreTruncatedFloat(float* p, D a) { _mm256_storeu_ps(p, _mm256_cvtepi32_ps(Truncate(a))); }
    static void StoreTruncatedInts(int* p, D a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), Truncate(a)); }
    static D PositiveOr(D x, D a, D b) {
        return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(x, _mm512_setzero_pd(), _CMP_GT_OQ), b, a);
    }
    static unsigned NonzeroBits8(const float* p) {
        return static_cast<unsigned>(
            _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(p), _mm256_setzero_ps(), _CMP_NEQ_UQ)));
    }
    static D Abs(D a) {
        return _mm512_castsi512_pd(
            _mm512_maskz_and_epi64(0xFF, _mm512_castpd_si512(a), _mm512_set1_epi64(0x7FFFFFFFFFFFFFFFLL)));
    }
};

#include "codec/block/BlockKernelBody.inl"

}  // namespace

const BlockKernels kBlockKernelsAvx512{ForwardSamplesBody, ForwardPixelsBody, InverseSamplesBody, InversePixelsBody,
                                       RoundAccumulatorsBody};
