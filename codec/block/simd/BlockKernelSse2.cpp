// The block codec's kernels with SSE2: 2 doubles per vector. Built without any extra
// instruction-set flag (SSE2 belongs to every x86-64 processor).
#include <emmintrin.h>

#include "codec/block/BlockKernels.h"

namespace {

struct V {
    using D = __m128d;
    static constexpr int kLanes = 2;
    static constexpr int kForwardGroup = 4;  // 3 planes x 4 accumulators + 3 broadcasts in 16 registers
    static constexpr int kInverseGroup = 8;
    static D Zero() { return _mm_setzero_pd(); }
    static D Set(double x) { return _mm_set1_pd(x); }
    static D Load(const double* p) { return _mm_load_pd(p); }
    static D Mul(D a, D b) { return _mm_mul_pd(a, b); }
    static D Add(D a, D b) { return _mm_add_pd(a, b); }
    static D RoundToFloat(D a) { return _mm_cvtps_pd(_mm_cvtpd_ps(a)); }
    static void StoreFloat(float* p, D a) { _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(a)); }
};

#include "codec/block/BlockKernelBody.inl"

}  // namespace

void BlockForwardSumsSse2(const BlockKernelTables& tables, const float* const samples[3], float* const sums[3]) {
    ForwardSumsBody(tables, samples, sums);
}

void BlockInverseSumsSse2(const BlockKernelTables& tables, const float* const coefficients[3], float* const output[3]) {
    InverseSumsBody(tables, coefficients, output);
}
