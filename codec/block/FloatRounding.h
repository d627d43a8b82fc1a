#pragma once

#include <cstdint>

// Rounding a double to float precision with integer operations on its bits, for the
// block kernels' accumulators: integer lanes are free where the conversion units are
// the bottleneck. A double has 52 stored significand bits and a float 23, so the low
// 29 bits are dropped with round to nearest, ties to even: add 2^28 - 1 plus the
// lowest kept bit, then clear the 29 bits. A carry out of the significand steps the
// exponent up, as rounding does. The sign bit is untouched, so this works on the
// magnitude for either sign, and zeros stay zeros of their sign.
//
// The result equals (double)(float)x exactly when x is zero or |x| lies in float's
// normal range [2^-126, 2^128 - 2^103]; below it a float has fewer significand bits,
// above it the float is infinite. Callers must show their values stay there (see
// BlockKernelBody.inl for the forward sums).
//
// The AVX2 and AVX-512 kernels apply the same constants lane by lane (AVX-512 takes
// the lowest kept bit as a lane mask); this scalar form is their model, tested
// against the conversions.
namespace FloatRounding {

constexpr std::uint64_t kDropped = 29;
constexpr std::uint64_t kHalfMinusOne = (std::uint64_t{1} << (kDropped - 1)) - 1;  // 0x0FFFFFFF
constexpr std::uint64_t kKeep = ~((std::uint64_t{1} << kDropped) - 1);             // clears the 29 bits
constexpr std::uint64_t kLowestKept = std::uint64_t{1} << kDropped;

constexpr std::uint64_t RoundBits(std::uint64_t bits) {
    return (bits + kHalfMinusOne + ((bits >> kDropped) & 1)) & kKeep;
}

}  // namespace FloatRounding
