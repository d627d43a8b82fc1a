// The block codec's kernels with AVX2: 4 doubles per vector. Built with -mavx2 and
// -mno-fma; nothing here may run before the caller has checked the processor.
#include <immintrin.h>

#include <cstddef>

#include "codec/block/BlockKernelTuning.h"
#include "codec/block/BlockKernels.h"
#include "codec/block/FloatRounding.h"

namespace {

#include "codec/block/simd/Avx2Vector.inl"

struct V : Avx2Vector {
    static constexpr BlockKernelTuning kTuning = kBlockTuningAvx2;
    using Slot = V;  // the vectors of the exact forward sums after an estimate
};

#include "codec/block/BlockKernelBody.inl"

}  // namespace

const BlockKernels kBlockKernelsAvx2{ForwardSamplesBody, ForwardPixelsBody, InverseSamplesBody, InversePixelsBody,
                                     RoundAccumulatorsBody};
