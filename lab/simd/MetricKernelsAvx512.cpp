// The lab's kernels with AVX-512F and FMA: the bodies compiled for them, the SSIM
// window along a row eight outputs per vector. Built with -mavx512f -mfma; nothing
// here may run before the caller has checked the processor.
#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "lab/MetricKernels.h"

namespace {

// Lanes k.. of low, then high's: the view of a row from offset k of low on. (The
// zero-masking form with every lane kept: the plain one reads an undefined vector
// that GCC 12 warns about.)
template <int k>
[[gnu::always_inline]] inline __m512i RotateBy(__m512i high, __m512i low) {
    return _mm512_maskz_alignr_epi64(0xFF, high, low, k);
}

struct V {
    // Eight outputs per step. The 11 shifted views of the row come from three loaded
    // vectors by lane rotations (valignq) instead of 11 unaligned loads, and each load
    // and rotation serves the next step again. The same operations per output as the
    // scalar loop, so the same bits.
    // Returns the outputs it wrote; the body's scalar loop does the rest.
    [[gnu::always_inline]] static int Horizontal(const double* __restrict src, int n, const double* __restrict w,
                                                 double* __restrict out) {
        int i = 0;
        if (n >= 8) {
            const __m512d w0 = _mm512_set1_pd(w[0]), w1 = _mm512_set1_pd(w[1]), w2 = _mm512_set1_pd(w[2]);
            const __m512d w3 = _mm512_set1_pd(w[3]), w4 = _mm512_set1_pd(w[4]), w5 = _mm512_set1_pd(w[5]);
            __m512i a = _mm512_castpd_si512(_mm512_loadu_pd(src));
            __m512i b = _mm512_castpd_si512(_mm512_loadu_pd(src + 8));
            __m512i s1 = RotateBy<1>(b, a);
            __m512i s2 = RotateBy<2>(b, a);
            for (; i + 8 <= n; i += 8) {
                const __m512i c = _mm512_castpd_si512(_mm512_loadu_pd(src + i + 16));
                const __m512i s9 = RotateBy<1>(c, b);
                const __m512i s10 = RotateBy<2>(c, b);
                const __m512d centre = _mm512_castsi512_pd(RotateBy<5>(b, a));
                const __m512d p1 =
                    _mm512_add_pd(_mm512_castsi512_pd(RotateBy<4>(b, a)), _mm512_castsi512_pd(RotateBy<6>(b, a)));
                const __m512d p2 =
                    _mm512_add_pd(_mm512_castsi512_pd(RotateBy<3>(b, a)), _mm512_castsi512_pd(RotateBy<7>(b, a)));
                const __m512d p3 = _mm512_add_pd(_mm512_castsi512_pd(s2), _mm512_castsi512_pd(b));
                const __m512d p4 = _mm512_add_pd(_mm512_castsi512_pd(s1), _mm512_castsi512_pd(s9));
                const __m512d p5 = _mm512_add_pd(_mm512_castsi512_pd(a), _mm512_castsi512_pd(s10));
                __m512d outer = _mm512_mul_pd(w5, p5);
                outer = _mm512_fmadd_pd(w4, p4, outer);
                outer = _mm512_fmadd_pd(w3, p3, outer);
                __m512d inner = _mm512_mul_pd(w2, p2);
                inner = _mm512_fmadd_pd(w1, p1, inner);
                inner = _mm512_fmadd_pd(w0, centre, inner);
                _mm512_storeu_pd(out + i, _mm512_add_pd(outer, inner));
                a = b;
                b = c;
                s1 = s9;
                s2 = s10;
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

const MetricKernels kMetricKernelsAvx512{Run, MetricRow, ssimulacra2::Ssimulacra2Row, ssimulacra2::Ssimulacra2Strip};
