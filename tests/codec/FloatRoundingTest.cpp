// The integer rounding of the block kernels' chroma accumulators must give what the
// conversion to float and back gives, for zeros and the whole normal range, ties
// included (random sums hit a tie only once in about 2^29 terms).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/block/BlockKernels.h"
#include "codec/block/FloatRounding.h"
#include "core/CodecExecution.h"

namespace {

double Rounded(double x) { return std::bit_cast<double>(FloatRounding::RoundBits(std::bit_cast<std::uint64_t>(x))); }
double Converted(double x) { return static_cast<double>(static_cast<float>(x)); }

// Values over the normal range, a quarter of them ties, and the edge cases.
std::vector<double> Values() {
    std::vector<double> values;
    std::mt19937_64 random(5);
    std::uniform_int_distribution<int> exponent(-126, 127);
    while (values.size() < 200000) {
        const double significand = 1.0 + static_cast<double>(random() >> 12) * 0x1p-52;  // [1, 2)
        double x = std::ldexp(significand, exponent(random)) * (values.size() % 2 == 0 ? 1.0 : -1.0);
        if (values.size() % 4 == 1) {
            // A tie: a float with its lowest kept bit odd or even, plus half its last place.
            const auto f = static_cast<double>(static_cast<float>(x));
            x = f + std::ldexp(std::copysign(1.0, f), std::ilogb(f) - 24);
        }
        if (std::fabs(x) >= 0x1.fffffep127) continue;  // past the largest float: infinite
        values.push_back(x);
    }
    for (double x : {0.0, -0.0, 0x1p-126, -0x1p-126, 0x1.fffffep127, 1.0 + 0x1p-24, 1.0 + 0x1p-23 + 0x1p-24,
                     0x1.fffffffp0, 16384.5, -1.0 - 0x1p-24 - 0x1p-50}) {
        values.push_back(x);
    }
    while (values.size() % 8 != 0) values.push_back(1.0);
    return values;
}

TEST(FloatRounding, GivesTheConversionsBitsOverTheNormalRange) {
    for (double x : Values()) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(Rounded(x)), std::bit_cast<std::uint64_t>(Converted(x))) << x;
    }
}

// Each kernel file's own rounding of the accumulators, lane by lane.
TEST(FloatRounding, EveryKernelPathRoundsAsTheConversions) {
    const std::vector<double> values = Values();
    struct alignas(64) Lanes {
        double v[8];
    };
    std::vector<Lanes> in(values.size() / 8), out(values.size() / 8);
    for (std::size_t i = 0; i < values.size(); ++i) in[i / 8].v[i % 8] = values[i];
    for (auto path : {CodecExecution::SimdPath::Plain, CodecExecution::SimdPath::Sse2, CodecExecution::SimdPath::Avx2,
                      CodecExecution::SimdPath::Avx512}) {
        if (!CodecExecution::Supported(path)) continue;
        KernelsFor(path)->roundAccumulators(in[0].v, out[0].v, values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(out[i / 8].v[i % 8]),
                      std::bit_cast<std::uint64_t>(Converted(values[i])))
                << CodecExecution::Name(path) << " " << values[i];
        }
    }
}

}  // namespace
