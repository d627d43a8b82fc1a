#include "codec/wavelet/WaveletKernels.h"

#if defined(MOZARO_HAVE_SIMD_KERNELS)
int WaveletCompressChunkSse2(const WaveletChunk& chunk);
int WaveletCompressChunkAvx2(const WaveletChunk& chunk);
#endif

const WaveletKernels* WaveletKernelsFor(CodecExecution::SimdPath path) {
#if defined(MOZARO_HAVE_SIMD_KERNELS)
    static const WaveletKernels sse2{WaveletCompressChunkSse2};
    static const WaveletKernels avx2{WaveletCompressChunkAvx2};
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
