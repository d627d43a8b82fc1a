#pragma once

// The block kernels' tuning, in one place. These are choices of speed only: every
// value gives the same coefficients and pixels to the bit (the typed path suite runs
// each path's kernels against the loops as written). The measurements behind them
// are in bench/README.md, section "Block kernel tuning".
//
// Each kernel file's vector V names its path's row as V::kTuning; the shared body
// (BlockKernelBody.inl) reads the knobs from there and nowhere else.
struct BlockKernelTuning {
    // Accumulator vectors per plane in one group of the forward sums (AllForwardSums):
    // how many coefficients' sums run side by side over the 64 samples. The group's
    // three planes of accumulators, the rounding constants and the three broadcasts
    // must all stay in registers.
    int forwardGroup;
    // Accumulator vectors in one group of the inverse sums (InverseSums).
    int inverseGroup;
    // Lanes of the vectors (V::Slot) that compute the exact forward sums an estimate
    // leaves: the fewer lanes a vector has, the more vectors hold only coefficients
    // that quantise to 0 and are left out.
    int slotLanes;
    // From how many eighths of a block's vectors needing their exact sums the forward
    // kernels run the grouped sums of every coefficient instead (ForwardSums): those
    // share each sample's broadcast among a group where a slot takes its own, so with
    // most vectors needed they are the faster form.
    int groupedFromEighths;
    // Whether the inverse rounds every other group's accumulators by integer
    // operations (RoundInverse), sharing the roundings between the conversion units
    // and the integer units; only where that is faster.
    bool inverseSharesRounding;
};

// One value at a time (the plain path). The inverse's integer rounding measured no
// faster here.
inline constexpr BlockKernelTuning kBlockTuningScalar{
    .forwardGroup = 4, .inverseGroup = 8, .slotLanes = 1, .groupedFromEighths = 7, .inverseSharesRounding = false};

// SSE2, 2 lanes: 3 planes x 4 accumulators and 3 broadcasts fill the 16 registers.
// The inverse's integer rounding measured no faster here.
inline constexpr BlockKernelTuning kBlockTuningSse2{
    .forwardGroup = 4, .inverseGroup = 8, .slotLanes = 2, .groupedFromEighths = 7, .inverseSharesRounding = false};

// AVX2, 4 lanes: 3 planes x 4 accumulators and 3 broadcasts fill the 16 registers.
// The inverse's integer rounding measured slower here, so it is off.
inline constexpr BlockKernelTuning kBlockTuningAvx2{
    .forwardGroup = 4, .inverseGroup = 8, .slotLanes = 4, .groupedFromEighths = 7, .inverseSharesRounding = false};

// AVX-512, 8 lanes.
// - Forward groups of 4, half the coefficients at a time: 3 x 4 accumulators leave
//   registers for the rounding constants and the broadcasts, where 3 x 8 spilled to
//   the stack on every term and made the forward pass slower.
// - Exact sums after an estimate in 4-lane vectors (AVX2, which AVX-512F includes):
//   they leave more out, and processors that run a 512-bit instruction as two 256-bit
//   halves gain nothing per lane from the wider ones.
// - A 4-lane slot costs more than a lane of the 8-lane grouped sums, so those take
//   over earlier, from 5 vectors in 8 needed (the best of the counts measured).
// - The inverse's integer rounding is on: it measured faster on this path.
inline constexpr BlockKernelTuning kBlockTuningAvx512{
    .forwardGroup = 4, .inverseGroup = 8, .slotLanes = 4, .groupedFromEighths = 5, .inverseSharesRounding = true};

// The estimate cut-off, beside the knobs above: the forward kernels estimate every sum
// first (BlockPassConstants::estimate) only at quantiser scales above this, which are
// qualities 97 and below (scale = (100 - quality) * 0.02). Above it too few sums
// quantise to 0 for the estimate to pay. The other half of the cut-off, per block and
// per path, is groupedFromEighths.
inline constexpr float kEstimateAboveScale = 0.05f;
