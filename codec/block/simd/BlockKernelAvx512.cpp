// The block codec's kernels with AVX-512F: 8 doubles per vector. Built with -mavx512f
// and -mno-fma; nothing here may run before the caller has checked the processor.
#include <immintrin.h>

#include "codec/block/BlockKernels.h"

namespace {

struct V {
    using D = __m512d;
    static constexpr int kLanes = 8;
    static constexpr int kForwardGroup = 8;  // all 64 coefficients: 3 x 8 accumulators of 32 registers
    static constexpr int kInverseGroup = 8;
    static D Zero() { return _mm512_setzero_pd(); }
    static D Set(double x) { return _mm512_set1_pd(x); }
    static D Load(const double* p) { return _mm512_load_pd(p); }
    static D Mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D Add(D a, D b) { return _mm512_add_pd(a, b); }
    // The zero-masked forms with every lane selected are the same conversions; GCC 12's
    // unmasked ones trip its own uninitialised-value warning.
    static __m256 ToFloat(D a) { return _mm512_maskz_cvtpd_ps(0xFF, a); }
    static D RoundToFloat(D a) { return _mm512_maskz_cvtps_pd(0xFF, ToFloat(a)); }
    static void StoreFloat(float* p, D a) { _mm256_storeu_ps(p, ToFloat(a)); }
};

#include "codec/block/BlockKernelBody.inl"

}  // namespace

void BlockForwardSumsAvx512(const BlockKernelTables& tables, const float* const samples[3], float* const sums[3]) {
    ForwardSumsBody(tables, samples, sums);
}

void BlockInverseSumsAvx512(const BlockKernelTables& tables, const float* const coefficients[3], float* const output[3]) {
    InverseSumsBody(tables, coefficients, output);
}
