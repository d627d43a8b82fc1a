#include "codec/block/BlockKernels.h"

#include "codec/block/BlockTables.h"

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
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) tables->basis[i][j] = t[(2 * i + 1) * j];
    return tables;
}

}  // namespace

const BlockKernelTables& KernelTables() {
    // Never freed: it lives as long as the process, like g_cosTable.
    static const BlockKernelTables* tables = BuildTables();
    return *tables;
}

const BlockKernels* KernelsFor(CodecExecution::SimdPath path) {
    switch (path) {
    case CodecExecution::SimdPath::Plain: return &kBlockKernelsScalar;
#if defined(MOZARO_HAVE_SIMD_KERNELS)
    case CodecExecution::SimdPath::Sse2: return &kBlockKernelsSse2;
    case CodecExecution::SimdPath::Avx2: return &kBlockKernelsAvx2;
    case CodecExecution::SimdPath::Avx512: return &kBlockKernelsAvx512;
#else
    case CodecExecution::SimdPath::Sse2:
    case CodecExecution::SimdPath::Avx2:
    case CodecExecution::SimdPath::Avx512: break;
#endif
    }
    return nullptr;
}
