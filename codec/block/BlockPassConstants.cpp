/*
 * Precomputes the per-coefficient factors and limits for one scale, so that a pass over many
 * blocks need not derive them again.
 */
#include "codec/block/BlockPassConstants.h"

#include <cstdint>

#include "codec/block/BlockKernelTuning.h"
#include "codec/block/BlockTables.h"

BlockPassConstants MakeBlockPassConstants(float scale) {
    BlockPassConstants pc;
    pc.unquantised = scale == 0.0f;
    pc.estimate = !pc.unquantised && scale > kEstimateAboveScale;
    const std::int32_t* quant[2] = {g_lumQuant, g_chromQuant};
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 64; ++k) {
            const int u = k / 8;
            const int v = k % 8;
            pc.factor[t][k] = pc.unquantised ? CoefficientNorm(u, v) : QuantiseFactor(u, v, quant[t][k], scale);
            pc.stepTimesScale[t][k] = static_cast<double>(quant[t][k]) * static_cast<double>(scale);
            // With a factor of 0.01 the limit is 49: a sum of 48 scales to 0.48, which rounds to
            // 0.
            pc.zeroBelow[t][k] = pc.unquantised ? 0.0 : 0.49 / pc.factor[t][k];
        }
    }
    return pc;
}
