// The block codec's kernels with AVX2: 4 doubles per vector. Built with -mavx2 and
// -mno-fma; nothing here may run before the caller has checked the processor.
#include <immintrin.h>

#include <cstddef>

#include "codec/block/BlockKernels.h"
#include "codec/block/FloatRounding.h"

namespace {

#include "codec/block/simd/Avx2Vector.inl"

struct V : Avx2Vector {
    static constexpr int kForwardGroup = 4;  // 3 planes x 4 accumulators + 3 broadcasts in 16 registers
    static constexpr int kInverseGroup = 8;
    using Slot = V;  // the vectors of the exact forward sums after an estimate
    static constexpr int kGroupedFromEighths = 7;
    static constexpr bool kInverseSharesRounding = false;  // measured no faster here
};

#include "codec/block/BlockKernelBody.inl"

}  // namespace

const BlockKernels kBlockKernelsAvx2{ForwardSamplesBody, ForwardPixelsBody, InverseSamplesBody, InversePixelsBody,
                                     RoundAccumulatorsBody};
