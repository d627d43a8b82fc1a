#pragma once

#include <cstdint>

#include "codec/block/BlockPassConstants.h"

// The quantisation of one block's forward sums at one scale, as Compress rounds them:
// the sum times C(u) C(v) / 4 / (Q * scale) in double, rounded to float, then to a
// whole number with halves away from zero and truncated to 32 bits; at scale 0 only
// the normalisation by C(u) C(v) / 4. For tools that keep a picture's forward sums
// (CBlockCodec::ForwardSums) and quantise them at many scales.
class BlockQuantiser {
public:
    explicit BlockQuantiser(float scale) : m_constants(MakeBlockPassConstants(scale)) {}

    const BlockPassConstants& Constants() const { return m_constants; }

    // The 64 coefficients of one block of plane `plane` (0 Y, 1 Cr, 2 Cb). One plain
    // loop per case, which the compiler turns into vector code of the same operations.
    void Quantise(const float* sum, int plane, float* coefficient) const {
        const double* factor = m_constants.factor[plane == 0 ? 0 : 1];
        if (m_constants.unquantised) {
            for (int k = 0; k < 64; ++k) coefficient[k] = static_cast<float>(static_cast<double>(sum[k]) * factor[k]);
            return;
        }
        // The rounding without branches: x - 0.5 is x + -0.5 exactly.
        for (int k = 0; k < 64; ++k) {
            const double scaled = static_cast<float>(static_cast<double>(sum[k]) * factor[k]);
            const double half = scaled > 0.0 ? 0.5 : -0.5;
            coefficient[k] = static_cast<float>(static_cast<std::int32_t>(scaled + half));
        }
    }

private:
    BlockPassConstants m_constants;
};
