// The block codec's kernels one value at a time: the shared body over a vector of one
// double, for any processor. These serve the plain path. The build keeps
// -ffp-contract=off, so every multiply and add rounds on its own as in the vector
// lanes.
#include <cstddef>
#include <cstdint>

#include "codec/block/BlockKernelTuning.h"
#include "codec/block/BlockKernels.h"

namespace {

struct V {
    using D = double;
    static constexpr int kLanes = 1;
    static constexpr BlockKernelTuning kTuning = kBlockTuningScalar;
    using Slot = V;  // the vectors of the exact forward sums after an estimate
    static D Zero() { return 0.0; }
    static D Set(double x) { return x; }
    static D Load(const double* p) { return *p; }
    static void Store(double* p, D a) { *p = a; }
    static D Mul(D a, D b) { return a * b; }
    static D Add(D a, D b) { return a + b; }
    static D Sub(D a, D b) { return a - b; }
    // The vector instructions' rule: the second operand when the comparison fails.
    static D Min(D a, D b) { return a < b ? a : b; }
    static D Max(D a, D b) { return a > b ? a : b; }
    static D LoadFloat(const float* p) { return static_cast<double>(*p); }
    static D IntsToDouble(const int* p) { return static_cast<double>(*p); }
    static D RoundToFloat(D a) { return static_cast<double>(static_cast<float>(a)); }
    // One value at a time the conversions are the faster form.
    static D RoundToFloatNormal(D a) { return RoundToFloat(a); }
    static void StoreFloat(float* p, D a) { *p = static_cast<float>(a); }
    static void StoreTruncatedFloat(float* p, D a) { *p = static_cast<float>(static_cast<std::int32_t>(a)); }
    static void StoreTruncatedInts(int* p, D a) { *p = static_cast<int>(a); }
    static D PositiveOr(D x, D a, D b) { return x > 0.0 ? a : b; }
    static unsigned NonzeroBits8(const float* p) {
        unsigned bits = 0;
        for (int i = 0; i < 8; ++i) bits |= (p[i] != 0.0f ? 1u : 0u) << i;
        return bits;
    }
    static D Abs(D a) { return a < 0.0 ? -a : a; }
    static bool AllLess(D a, D b) { return a < b; }
};

#include "codec/block/BlockKernelBody.inl"

}  // namespace

const BlockKernels kBlockKernelsScalar{ForwardSamplesBody, ForwardPixelsBody, InverseSamplesBody, InversePixelsBody,
                                       RoundAccumulatorsBody};
