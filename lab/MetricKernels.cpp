/*
 * Picks the kernel table for a vector path, falling back to the plain one.
 */
#include "lab/MetricKernels.h"

const MetricKernels& MetricKernelsFor(CodecExecution::SimdPath path) {
    if (!CodecExecution::Supported(path)) return kMetricKernelsPlain;
#if defined(MOZARO_HAVE_SIMD_KERNELS)
    // Stands before both wider tables because each needs FMA.
    if (!__builtin_cpu_supports("fma")) return kMetricKernelsPlain;
    if (path == CodecExecution::SimdPath::Avx512) return kMetricKernelsAvx512;
    if (path == CodecExecution::SimdPath::Avx2) return kMetricKernelsAvx2;
#endif
    return kMetricKernelsPlain;
}
