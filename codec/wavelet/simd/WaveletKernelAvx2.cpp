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
        if constexpr (S == 1) return _mm256_slli_epi64(a, 32);               // lane 2j to 2j + 1
        if constexpr (S == 2) return _mm256_slli_si256(a, 8);                // lanes 0, 4 to 2, 6
        if constexpr (S == 4) return _mm256_permute2x128_si256(a, a, 0x08);  // lane 0 to 4
        return a;
    }
};

#include "codec/wavelet/WaveletKernelBody.inl"

// Byte shuffles between 16 pixels (48 bytes: blue, green, red, ...) and three runs of
// 16 bytes, one per plane. kSpread[q][k]: for output block q of the pixels, the
// shuffle that places plane k's bytes (0x80: a zero byte, filled by another plane).
// kGather[k][q]: for plane k, the shuffle that takes its bytes from input block q.
struct Shuffles {
    alignas(16) std::uint8_t spread[3][3][16];
    alignas(16) std::uint8_t gather[3][3][16];
};

constexpr Shuffles MakeShuffles() {
    Shuffles s{};
    for (int q = 0; q < 3; ++q)
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 16; ++i) {
                const int j = 16 * q + i;  // byte j of the 48 is channel j % 3 of pixel j / 3
                s.spread[q][k][i] = j % 3 == k ? static_cast<std::uint8_t>(j / 3) : 0x80;
                const int from = 3 * i + k;  // plane k's byte i comes from byte 3i + k
                s.gather[k][q][i] = from / 16 == q ? static_cast<std::uint8_t>(from % 16) : 0x80;
            }
    return s;
}

constexpr Shuffles kShuffles = MakeShuffles();

__m128i Mask(const std::uint8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); }

// 16 samples clamped to 0..255: signed saturation to 16 bits, then unsigned to 8,
// which together clamp exactly as the plain code does.
__m128i Clamped16(const std::int32_t* p) {
    const __m128i* v = reinterpret_cast<const __m128i*>(p);
    const __m128i low = _mm_packs_epi32(_mm_loadu_si128(v), _mm_loadu_si128(v + 1));
    const __m128i high = _mm_packs_epi32(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3));
    return _mm_packus_epi16(low, high);
}

void Widen16(__m128i bytes, std::int32_t* p) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_cvtepu8_epi32(bytes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8), _mm256_cvtepu8_epi32(_mm_srli_si128(bytes, 8)));
}

void LoadRow(const std::uint8_t* pixels, std::int32_t* p0, std::int32_t* p1, std::int32_t* p2, std::int32_t width) {
    std::int32_t* planes[3] = {p0, p1, p2};
    for (std::int32_t x = 0; x + 16 <= width; x += 16) {
        const __m128i* in = reinterpret_cast<const __m128i*>(pixels + 3 * x);
        const __m128i block[3] = {_mm_loadu_si128(in), _mm_loadu_si128(in + 1), _mm_loadu_si128(in + 2)};
        for (int k = 0; k < 3; ++k) {
            const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(block[0], Mask(kShuffles.gather[k][0])),
                                                            _mm_shuffle_epi8(block[1], Mask(kShuffles.gather[k][1]))),
                                               _mm_shuffle_epi8(block[2], Mask(kShuffles.gather[k][2])));
            Widen16(bytes, planes[k] + x);
        }
    }
}

void WriteRow(const std::int32_t* p0, const std::int32_t* p1, const std::int32_t* p2, std::uint8_t* pixels,
              std::int32_t width) {
    for (std::int32_t x = 0; x + 16 <= width; x += 16) {
        const __m128i plane[3] = {Clamped16(p0 + x), Clamped16(p1 + x), Clamped16(p2 + x)};
        __m128i* out = reinterpret_cast<__m128i*>(pixels + 3 * x);
        for (int q = 0; q < 3; ++q) {
            const __m128i block = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(plane[0], Mask(kShuffles.spread[q][0])),
                                                            _mm_shuffle_epi8(plane[1], Mask(kShuffles.spread[q][1]))),
                                               _mm_shuffle_epi8(plane[2], Mask(kShuffles.spread[q][2])));
            _mm_storeu_si128(out + q, block);
        }
    }
}

}  // namespace

const WaveletKernels kWaveletKernelsAvx2{CompressChunkBody, LoadRow, WriteRow};
