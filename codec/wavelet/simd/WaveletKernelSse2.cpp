// The wavelet tile kernels with SSE2: 4 integers per vector.
#include <emmintrin.h>

#include <cstdint>

#include "codec/wavelet/WaveletKernels.h"

namespace {

// Supplies the four-lane integer operations for the kernel body included below it, inside the same
// unnamed namespace, and exports the resulting CompressChunkBody in a table.
struct V {
    using I = __m128i;
    static constexpr int kLanes = 4;
    static I Load(const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(std::int32_t* p, I a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a); }
    static I Set(std::int32_t x) { return _mm_set1_epi32(x); }
    static I Add(I a, I b) { return _mm_add_epi32(a, b); }
    static I Sub(I a, I b) { return _mm_sub_epi32(a, b); }
    static I And(I a, I b) { return _mm_and_si128(a, b); }
    // The complement falls on the first operand: (~a) & b.
    static I AndNot(I a, I b) { return _mm_andnot_si128(a, b); }
    static I Or(I a, I b) { return _mm_or_si128(a, b); }
    static I CmpEq(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static I CmpGt(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static I Top2(I a) { return _mm_srli_epi32(a, 30); }
    // Lanes equal to zero compare to all ones, so 0xFFFF means all four are zero; a nonzero lane 0
    // alone gives 0xFFF0.
    static bool Any(I a) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) != 0xFFFF; }
    static I Lanes(const int* bits) { return _mm_setr_epi32(-bits[0], -bits[1], -bits[2], -bits[3]); }
    template <int S>
    static I FromLeft(I a) {
        static_assert(S == 1 || S == 2);
        if constexpr (S == 1) return _mm_slli_epi64(a, 32);  // lane 2j to 2j + 1
        // Lane 1 also moves, to lane 3: {a, b, c, d} becomes {0, 0, a, b}.
        return _mm_slli_si128(a, 8);                         // lane 0 to 2
    }
};

#include "codec/wavelet/WaveletKernelBody.inl"

}  // namespace

// With null row kernels, LoadPixels and WritePixels run the plain loops from column 0.
const WaveletKernels kWaveletKernelsSse2{CompressChunkBody, nullptr, nullptr};
