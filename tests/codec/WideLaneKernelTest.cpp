// The block kernels' shared body at the AVX-512 path's shape (8 lanes, forward groups
// of 4, inverse groups of 8, half the inverse roundings by integer operations, 4-lane
// exact sums after an estimate),
// run here on plain doubles, against the SSE2 kernels. Machines without AVX-512 never
// run that path itself; this shows that the body's grouping at its width computes the
// same bits, so only the one-to-one instruction wrappers are left untested there.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>

#include "codec/block/BlockKernelTuning.h"
#include "codec/block/BlockKernels.h"
#include "codec/block/BlockTables.h"
#include "codec/block/CBlockCodec.h"
#include "codec/block/FloatRounding.h"

namespace {

template <int L>
struct Lanes {
    struct D {
        double v[L];
    };
    static constexpr int kLanes = L;

    template <typename F>
    static D Map(F f) {
        D r;
        for (int i = 0; i < L; ++i) r.v[i] = f(i);
        return r;
    }
    static D Zero() { return Set(0.0); }
    static D Set(double x) {
        return Map([&](int) { return x; });
    }
    static D Load(const double* p) {
        return Map([&](int i) { return p[i]; });
    }
    static void Store(double* p, D a) { std::memcpy(p, a.v, sizeof a.v); }
    static D Mul(D a, D b) {
        return Map([&](int i) { return a.v[i] * b.v[i]; });
    }
    static D Add(D a, D b) {
        return Map([&](int i) { return a.v[i] + b.v[i]; });
    }
    static D Sub(D a, D b) {
        return Map([&](int i) { return a.v[i] - b.v[i]; });
    }
    // The instructions' rule: the second operand when the comparison fails.
    static D Min(D a, D b) {
        return Map([&](int i) { return a.v[i] < b.v[i] ? a.v[i] : b.v[i]; });
    }
    static D Max(D a, D b) {
        return Map([&](int i) { return a.v[i] > b.v[i] ? a.v[i] : b.v[i]; });
    }
    static D LoadFloat(const float* p) {
        return Map([&](int i) { return static_cast<double>(p[i]); });
    }
    static D IntsToDouble(const int* p) {
        return Map([&](int i) { return static_cast<double>(p[i]); });
    }
    static D RoundToFloat(D a) {
        return Map([&](int i) { return static_cast<double>(static_cast<float>(a.v[i])); });
    }
    // The integer rounding on each lane, as the AVX-512 kernels do it.
    static D RoundToFloatNormal(D a) {
        return Map([&](int i) {
            return std::bit_cast<double>(FloatRounding::RoundBits(std::bit_cast<std::uint64_t>(a.v[i])));
        });
    }
    static void StoreFloat(float* p, D a) {
        for (int i = 0; i < L; ++i) p[i] = static_cast<float>(a.v[i]);
    }
    static void StoreTruncatedFloat(float* p, D a) {
        for (int i = 0; i < L; ++i) p[i] = static_cast<float>(static_cast<std::int32_t>(a.v[i]));
    }
    static void StoreTruncatedInts(int* p, D a) {
        for (int i = 0; i < L; ++i) p[i] = static_cast<std::int32_t>(a.v[i]);
    }
    static D PositiveOr(D x, D a, D b) {
        return Map([&](int i) { return x.v[i] > 0.0 ? a.v[i] : b.v[i]; });
    }
    static unsigned NonzeroBits8(const float* p) {
        unsigned bits = 0;
        for (int i = 0; i < 8; ++i) bits |= (p[i] != 0.0f ? 1u : 0u) << i;
        return bits;
    }
    static D Abs(D a) {
        return Map([&](int i) { return a.v[i] < 0.0 ? -a.v[i] : a.v[i]; });
    }
    static bool AllLess(D a, D b) {
        bool all = true;
        for (int i = 0; i < L; ++i) all = all && a.v[i] < b.v[i];
        return all;
    }
};

// The AVX-512 path's shape: 8 lanes and that path's own tuning (forward groups of 4,
// inverse groups of 8, half the inverse roundings by integer operations, and the
// exact sums after an estimate in 4 lanes, grouped from 5 vectors in 8 needed).
struct V : Lanes<8> {
    static constexpr BlockKernelTuning kTuning = kBlockTuningAvx512;
    using Slot = Lanes<kTuning.slotLanes>;
};

#include "codec/block/BlockKernelBody.inl"

TEST(WideLaneKernel, EightLaneBodyGivesTheSse2Bits) {
    const BlockKernels* sse2 = KernelsFor(CodecExecution::SimdPath::Sse2);
    if (sse2 == nullptr) GTEST_SKIP() << "this build has no vector kernels";
    PixelBuffer none{nullptr, 1, 1, 4};
    CBlockCodec codec(none);  // fills g_cosTable, from which the kernel tables are made
    const BlockKernelTables& tables = KernelTables();
    std::mt19937 random(17);

    for (float scale : {0.0f, 0.02f, 0.2f, 1.0f, 1.98f}) {
        const BlockPassConstants constants = MakeBlockPassConstants(scale);
        for (int round = 0; round < 40; ++round) {
            // Pixels of a whole block, with row padding, in both directions.
            unsigned char pixels[8 * 28];
            for (auto& p : pixels) p = static_cast<unsigned char>(random() % 256);
            if (round % 4 == 0) std::memset(pixels, 200, sizeof pixels);  // flat: mostly zero coefficients
            float wide[3][64], narrow[3][64];
            float* wideOut[3] = {wide[0], wide[1], wide[2]};
            float* narrowOut[3] = {narrow[0], narrow[1], narrow[2]};
            ForwardPixelsBody(tables, constants, pixels, 28, wideOut);
            sse2->forwardPixels(tables, constants, pixels, 28, narrowOut);
            ASSERT_EQ(0, std::memcmp(wide, narrow, sizeof wide)) << "forward, scale " << scale;

            unsigned char widePixels[8 * 28], narrowPixels[8 * 28];
            std::memcpy(widePixels, pixels, sizeof pixels);
            std::memcpy(narrowPixels, pixels, sizeof pixels);
            InversePixelsBody(tables, constants, wideOut, widePixels, 28);
            sse2->inversePixels(tables, constants, narrowOut, narrowPixels, 28);
            ASSERT_EQ(0, std::memcmp(wide, narrow, sizeof wide)) << "dequantised, scale " << scale;
            ASSERT_EQ(0, std::memcmp(widePixels, narrowPixels, sizeof widePixels)) << "inverse, scale " << scale;

            // Sample blocks as a partial block leaves them: zeros past the picture.
            float samples[3][64] = {};
            const int rows = 1 + round % 8;
            for (int p = 0; p < 3; ++p)
                for (int i = 0; i < rows * 8; ++i)
                    samples[p][i] = static_cast<float>(random() % 53600) / 100.0f - 281.0f;
            const float* in[3] = {samples[0], samples[1], samples[2]};
            ForwardSamplesBody(tables, constants, in, wideOut);
            sse2->forwardSamples(tables, constants, in, narrowOut);
            ASSERT_EQ(0, std::memcmp(wide, narrow, sizeof wide)) << "forward samples, scale " << scale;
            float wideBack[3][64], narrowBack[3][64];
            float* wb[3] = {wideBack[0], wideBack[1], wideBack[2]};
            float* nb[3] = {narrowBack[0], narrowBack[1], narrowBack[2]};
            InverseSamplesBody(tables, constants, wideOut, wb);
            sse2->inverseSamples(tables, constants, narrowOut, nb);
            ASSERT_EQ(0, std::memcmp(wideBack, narrowBack, sizeof wideBack)) << "inverse samples, scale " << scale;
        }
    }
}

}  // namespace
