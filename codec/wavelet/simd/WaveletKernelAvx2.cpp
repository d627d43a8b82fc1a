// The wavelet tile kernels with AVX2: 8 integers per vector. Built with -mavx2; nothing
// here may run before the caller has checked the processor.
#include <immintrin.h>

#include <cstdint>

#include "codec/wavelet/WaveletKernels.h"

namespace {

struct V {
    using I = __m256i;
    static constexpr int kLanes = 8;
    static I Load(const std::int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(std::int32_t* p, I a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a); }
    static I Set(std::int32_t x) { return _mm256_set1_epi32(x); }
    static I Add(I a, I b) { return _mm256_add_epi32(a, b); }
    static I Sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I And(I a, I b) { return _mm256_and_si256(a, b); }
    static I AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }
    static I Or(I a, I b) { return _mm256_or_si256(a, b); }
    static I CmpEq(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static I CmpGt(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static I Top2(I a) { return _mm256_srli_epi32(a, 30); }
    static bool Any(I a) { return _mm256_testz_si256(a, a) == 0; }
    static I Lanes(const int* bits) {
        return _mm256_setr_epi32(-bits[0], -bits[1], -bits[2], -bits[3], -bits[4], -bits[5], -bits[6], -bits[7]);
    }
    template <int S>
    static I FromLeft(I a) {
        static_assert(S == 1 || S == 2 || S == 4);
        if constexpr (S == 1) return _mm256_slli_epi64(a, 32);              // lane 2j to 2j + 1
        if constexpr (S == 2) return _mm256_slli_si256(a, 8);               // lanes 0, 4 to 2, 6
        if constexpr (S == 4) return _mm256_permute2x128_si256(a, a, 0x08);  // lane 0 to 4
        return a;
    }
};

#include "codec/wavelet/WaveletKernelBody.inl"

}  // namespace

int WaveletCompressChunkAvx2(const WaveletChunk& chunk) { return CompressChunkBody(chunk); }
