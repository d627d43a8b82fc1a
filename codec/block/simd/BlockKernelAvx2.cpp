// The block codec's kernels with AVX2: 4 doubles per vector. Built with -mavx2 and
// -mno-fma; nothing here may run before the caller has checked the processor.
#include <immintrin.h>

#include "codec/block/BlockKernels.h"

namespace {

struct V {
    using D = __m256d;
    static constexpr int kLanes = 4;
    static constexpr int kForwardGroup = 4;  // 3 planes x 4 accumulators + 3 broadcasts in 16 registers
    static constexpr int kInverseGroup = 8;
    static D Zero() { return _mm256_setzero_pd(); }
    static D Set(double x) { return _mm256_set1_pd(x); }
    static D Load(const double* p) { return _mm256_load_pd(p); }
    static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D Add(D a, D b) { return _mm256_add_pd(a, b); }
    static D RoundToFloat(D a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
    static void StoreFloat(float* p, D a) { _mm_storeu_ps(p, _mm256_cvtpd_ps(a)); }
};

#include "codec/block/BlockKernelBody.inl"

}  // namespace

void BlockForwardSumsAvx2(const BlockKernelTables& tables, const float* const samples[3], float* const sums[3]) {
    ForwardSumsBody(tables, samples, sums);
}

void BlockInverseSumsAvx2(const BlockKernelTables& tables, const float* const coefficients[3], float* const output[3]) {
    InverseSumsBody(tables, coefficients, output);
}
