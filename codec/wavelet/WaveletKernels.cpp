/*
 * Picks the wavelet kernel table for a path, with AVX-512 sharing the AVX2 one.
 */
#include "codec/wavelet/WaveletKernels.h"

const WaveletKernels* WaveletKernelsFor(CodecExecution::SimdPath path) {
    switch (path) {
    case CodecExecution::SimdPath::Plain: return &kWaveletKernelsScalar;
#if defined(MOZARO_HAVE_SIMD_KERNELS)
    case CodecExecution::SimdPath::Sse2: return &kWaveletKernelsSse2;
    case CodecExecution::SimdPath::Avx2:
    case CodecExecution::SimdPath::Avx512: return &kWaveletKernelsAvx2;
#else
    case CodecExecution::SimdPath::Sse2:
    case CodecExecution::SimdPath::Avx2:
    case CodecExecution::SimdPath::Avx512: break;
#endif
    }
    // Vector paths end here in builds without SIMD kernels, so callers must handle nullptr.
    return nullptr;
}
