// The lab's kernels with AVX2 and FMA: the bodies compiled for them, the SSIM
// window along a row four outputs per vector. Built with -mavx2 -mfma; nothing here
// may run before the caller has checked the processor.
#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "lab/MetricKernels.h"

namespace {

struct V {
    // Four outputs per step. The 11 shifted views of the row come from loaded vectors by
    // lane shuffles instead of 11 unaligned loads, and each load and shuffle serves the
    // next steps again: one load, one lane swap and two shuffles per step. The same
    // operations per output as the scalar loop, so the same bits.
    // Returns the outputs it wrote; the body's scalar loop does the rest.
    [[gnu::always_inline]] static int Horizontal(const double* __restrict src, int n, const double* __restrict w,
                                                 double* __restrict out) {
        int i = 0;
        if (n >= 4) {
            const __m256d w0 = _mm256_set1_pd(w[0]), w1 = _mm256_set1_pd(w[1]), w2 = _mm256_set1_pd(w[2]);
            const __m256d w3 = _mm256_set1_pd(w[3]), w4 = _mm256_set1_pd(w[4]), w5 = _mm256_set1_pd(w[5]);
            // Views of the row from offset k on, named sk, relative to the step's first output.
            __m256d s0 = _mm256_loadu_pd(src);
            __m256d s4 = _mm256_loadu_pd(src + 4);
            __m256d s8 = _mm256_loadu_pd(src + 8);
            __m256d s2 = _mm256_permute2f128_pd(s0, s4, 0x21);
            __m256d s6 = _mm256_permute2f128_pd(s4, s8, 0x21);
            __m256d s1 = _mm256_shuffle_pd(s0, s2, 0x5);
            __m256d s3 = _mm256_shuffle_pd(s2, s4, 0x5);
            __m256d s5 = _mm256_shuffle_pd(s4, s6, 0x5);
            __m256d s7 = _mm256_shuffle_pd(s6, s8, 0x5);
            for (; i + 4 <= n; i += 4) {
                const __m256d s12 = _mm256_loadu_pd(src + i + 12);
                const __m256d s10 = _mm256_permute2f128_pd(s8, s12, 0x21);
                const __m256d s9 = _mm256_shuffle_pd(s8, s10, 0x5);
                const __m256d p1 = _mm256_add_pd(s4, s6);
                const __m256d p2 = _mm256_add_pd(s3, s7);
                const __m256d p3 = _mm256_add_pd(s2, s8);
                const __m256d p4 = _mm256_add_pd(s1, s9);
                const __m256d p5 = _mm256_add_pd(s0, s10);
                __m256d outer = _mm256_mul_pd(w5, p5);
                outer = _mm256_fmadd_pd(w4, p4, outer);
                outer = _mm256_fmadd_pd(w3, p3, outer);
                __m256d inner = _mm256_mul_pd(w2, p2);
                inner = _mm256_fmadd_pd(w1, p1, inner);
                inner = _mm256_fmadd_pd(w0, s5, inner);
                _mm256_storeu_pd(out + i, _mm256_add_pd(outer, inner));
                s0 = s4;
                s1 = s5;
                s2 = s6;
                s3 = s7;
                s4 = s8;
                s5 = s9;
                s6 = s10;
                s7 = _mm256_shuffle_pd(s10, s12, 0x5);
                s8 = s12;
            }
        }
        return i;
    }
};

using namespace SsimStrip;
#include "lab/MetricRowBody.inl"
#include "lab/SsimStripBody.inl"
#include "lab/Ssimulacra2RowsBody.inl"

}  // namespace

const MetricKernels kMetricKernelsAvx2{Run, MetricRow, ssimulacra2::Ssimulacra2Row, ssimulacra2::Ssimulacra2Strip};
