#pragma once

// Per-pass constants of the block kernels, computed exactly as the loops as written
// (CBlockCodec.cpp) compute them for every coefficient, from the same functions
// (CoefficientNorm and QuantiseFactor, BlockTables.h): [0] luminance (Y),
// [1] chrominance (Cr, Cb).
struct BlockPassConstants {
    // C(u) C(v) / 4 / (Q * scale) in double; at scale 0 only C(u) C(v) / 4.
    alignas(64) double factor[2][64];
    // Q * scale in double.
    alignas(64) double stepTimesScale[2][64];
    // 0.49 / factor: a forward sum of smaller magnitude quantises to 0, with room for
    // the roundings on the way (BlockKernelBody.inl); 0 at scale 0.
    alignas(64) double zeroBelow[2][64];
    // Scale 0: coefficients are only normalised, never rounded nor dequantised.
    bool unquantised;
    // Whether the forward kernels first estimate every sum and compute exactly only
    // those that may not quantise to 0: where enough of them do for that to pay
    // (kEstimateAboveScale, BlockKernelTuning.h).
    bool estimate;
};

// The constants of a pass at `scale`.
BlockPassConstants MakeBlockPassConstants(float scale);
