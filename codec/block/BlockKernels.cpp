#include "codec/block/BlockKernels.h"

#include "codec/block/BlockTables.h"

#if defined(MOZARO_HAVE_SIMD_KERNELS)
void BlockForwardSamplesSse2(const BlockKernelTables&, const BlockPassConstants&, const float* const[3], float* const[3]);
void BlockForwardPixelsSse2(const BlockKernelTables&, const BlockPassConstants&, const unsigned char*, std::size_t, float* const[3]);
void BlockInverseSamplesSse2(const BlockKernelTables&, const BlockPassConstants&, float* const[3], float* const[3]);
void BlockInversePixelsSse2(const BlockKernelTables&, const BlockPassConstants&, float* const[3], unsigned char*, std::size_t);
void BlockForwardSamplesAvx2(const BlockKernelTables&, const BlockPassConstants&, const float* const[3], float* const[3]);
void BlockForwardPixelsAvx2(const BlockKernelTables&, const BlockPassConstants&, const unsigned char*, std::size_t, float* const[3]);
void BlockInverseSamplesAvx2(const BlockKernelTables&, const BlockPassConstants&, float* const[3], float* const[3]);
void BlockInversePixelsAvx2(const BlockKernelTables&, const BlockPassConstants&, float* const[3], unsigned char*, std::size_t);
void BlockForwardSamplesAvx512(const BlockKernelTables&, const BlockPassConstants&, const float* const[3], float* const[3]);
void BlockForwardPixelsAvx512(const BlockKernelTables&, const BlockPassConstants&, const unsigned char*, std::size_t, float* const[3]);
void BlockInverseSamplesAvx512(const BlockKernelTables&, const BlockPassConstants&, float* const[3], float* const[3]);
void BlockInversePixelsAvx512(const BlockKernelTables&, const BlockPassConstants&, float* const[3], unsigned char*, std::size_t);
#endif

namespace {

BlockKernelTables* BuildTables() {
    // Built from the entries g_cosTable holds after any construction (CosTableEntry is
    // what FillCosTable stores), so the tables do not depend on the order of first use.
    float t[128];
    for (int i = 0; i < 128; ++i) t[i] = CosTableEntry(i);
    auto* tables = new BlockKernelTables;
    for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
            for (int r = 0; r < 8; ++r) {
                for (int c = 0; c < 8; ++c) {
                    const double tr = t[(2 * r + 1) * u];
                    const double tc = t[(2 * c + 1) * v];
                    // Both products are exact: see BlockKernels.h.
                    tables->forward[8 * r + c][8 * u + v] = tc * tr;
                    tables->inverse[8 * u + v][8 * r + c] = tr * tc * 0.25;
                }
            }
        }
    }
    return tables;
}

}  // namespace

const BlockKernelTables& KernelTables() {
    // Never freed: it lives as long as the process, like g_cosTable.
    static const BlockKernelTables* tables = BuildTables();
    return *tables;
}

const BlockKernels* KernelsFor(CodecExecution::SimdPath path) {
#if defined(MOZARO_HAVE_SIMD_KERNELS)
    static const BlockKernels sse2{BlockForwardSamplesSse2, BlockForwardPixelsSse2, BlockInverseSamplesSse2, BlockInversePixelsSse2};
    static const BlockKernels avx2{BlockForwardSamplesAvx2, BlockForwardPixelsAvx2, BlockInverseSamplesAvx2, BlockInversePixelsAvx2};
    static const BlockKernels avx512{BlockForwardSamplesAvx512, BlockForwardPixelsAvx512, BlockInverseSamplesAvx512, BlockInversePixelsAvx512};
    switch (path) {
        case CodecExecution::SimdPath::Sse2:
            return &sse2;
        case CodecExecution::SimdPath::Avx2:
            return &avx2;
        case CodecExecution::SimdPath::Avx512:
            return &avx512;
        case CodecExecution::SimdPath::Plain:
            break;
    }
#else
    (void)path;
#endif
    return nullptr;
}
