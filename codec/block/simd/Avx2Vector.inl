// The vector operations of the block kernels' body (BlockKernelBody.inl) on 4 doubles
// with AVX2. Included inside an unnamed namespace by BlockKernelAvx2.cpp, whose vector
// they are, and by BlockKernelAvx512.cpp, whose exact sums after an estimate they
// carry: each unit gets its own copy, compiled for its own instruction set, so the
// linker never picks one unit's code for the other.
struct Avx2Vector {
    using D = __m256d;
    static constexpr int kLanes = 4;
    static D Zero() { return _mm256_setzero_pd(); }
    static D Set(double x) { return _mm256_set1_pd(x); }
    static D Load(const double* p) { return _mm256_load_pd(p); }
    static void Store(double* p, D a) { _mm256_store_pd(p, a); }
    static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D Add(D a, D b) { return _mm256_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D Min(D a, D b) { return _mm256_min_pd(a, b); }
    static D Max(D a, D b) { return _mm256_max_pd(a, b); }
    static D LoadFloat(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
    static D IntsToDouble(const int* p) {
        return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static D RoundToFloat(D a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
    // FloatRounding::RoundBits in each lane.
    static D RoundToFloatNormal(D a) {
        using namespace FloatRounding;
        const __m256i bits = _mm256_castpd_si256(a);
        const __m256i odd = _mm256_and_si256(_mm256_srli_epi64(bits, kDropped), _mm256_set1_epi64x(1));
        const __m256i up =
            _mm256_add_epi64(_mm256_add_epi64(bits, _mm256_set1_epi64x(static_cast<long long>(kHalfMinusOne))), odd);
        return _mm256_castsi256_pd(_mm256_and_si256(up, _mm256_set1_epi64x(static_cast<long long>(kKeep))));
    }
    static void StoreFloat(float* p, D a) { _mm_storeu_ps(p, _mm256_cvtpd_ps(a)); }
    static void StoreTruncatedFloat(float* p, D a) { _mm_storeu_ps(p, _mm_cvtepi32_ps(_mm256_cvttpd_epi32(a))); }
    static void StoreTruncatedInts(int* p, D a) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_cvttpd_epi32(a));
    }
    static D PositiveOr(D x, D a, D b) {
        return _mm256_blendv_pd(b, a, _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_GT_OQ));
    }
    static unsigned NonzeroBits8(const float* p) {
        return static_cast<unsigned>(
            _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(p), _mm256_setzero_ps(), _CMP_NEQ_UQ)));
    }
    static D Abs(D a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    static bool AllLess(D a, D b) { return _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_LT_OQ)) == 0xF; }
};
