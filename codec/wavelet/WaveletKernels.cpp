#include "codec/wavelet/WaveletKernels.h"

#if defined(MOZARO_HAVE_SIMD_KERNELS)
int WaveletCompressChunkSse2(const WaveletChunk& chunk);
int WaveletCompressChunkAvx2(const WaveletChunk& chunk);
void WaveletLoadRowAvx2(const std::uint8_t* pixels, std::int32_t* p0, std::int32_t* p1, std::int32_t* p2, std::int32_t width);
void WaveletWriteRowAvx2(const std::int32_t* p0, const std::int32_t* p1, const std::int32_t* p2, std::uint8_t* pixels,
                         std::int32_t width);
#endif

const WaveletKernels* WaveletKernelsFor(CodecExecution::SimdPath path) {
#if defined(MOZARO_HAVE_SIMD_KERNELS)
    static const WaveletKernels sse2{WaveletCompressChunkSse2, nullptr, nullptr};
    static const WaveletKernels avx2{WaveletCompressChunkAvx2, WaveletLoadRowAvx2, WaveletWriteRowAvx2};
    switch (path) {
        case CodecExecution::SimdPath::Sse2:
            return &sse2;
        case CodecExecution::SimdPath::Avx2:
        case CodecExecution::SimdPath::Avx512:
            return &avx2;
        case CodecExecution::SimdPath::Plain:
            break;
    }
#else
    (void)path;
#endif
    return nullptr;
}
