#pragma once

#include <cstddef>

#include "codec/block/BlockPassConstants.h"
#include "core/CodecExecution.h"

// The kernels of the block codec's two direct sums. They compute exactly what the
// loops as written in CBlockCodec.cpp compute, one sum at a time (the scalar kernels)
// or many side by side in vector lanes:
// every lane does the same double multiplications, the same double addition and the
// same rounding of the accumulator to float, in the same order of terms, and IEEE
// arithmetic without fused multiply-add gives the same bits in a lane as in a scalar
// register. (The kernels are built with -ffp-contract=off and without FMA.)

// Products of two cosine-table entries, in double.
//
// A float has a 24-bit significand, so the product of two floats needs at most 48
// bits and is exact in a double's 53. Hence the forward term
//     (sample * T[(2c+1)v]) * T[(2r+1)u]   (plain order, rounded after each multiply)
// equals sample * (T[(2c+1)v] * T[(2r+1)u]): in the plain order sample * T is exact
// (float times float), so the plain term is the exact real product sample*Tc*Tr
// rounded once; with the precomputed product Tc*Tr, also exact, it is the same exact
// real product rounded once. Only the one rounding happens either way.
//
// The inverse term ((((coef * Tr) * Tc) * C(u)) * C(v)) * 0.25 likewise starts with
// an exact coef * Tr, so its first two factors may be one table entry Tr * Tc. The
// factor 0.25 may move into that entry too: scaling by a power of two is exact and
// commutes with rounding as long as nothing leaves the normal double range, and here
// every nonzero term is above 1e-60 and below 1e40. The factors C(u) and C(v) stay
// separate multiplications where they are 0.707: each of those rounds.
struct BlockKernelTables {
    // forward[rc][k] = T[(2c+1)v] * T[(2r+1)u] for sample rc = 8r + c, coefficient k = 8u + v.
    alignas(64) double forward[64][64];
    // inverse[k][rc] = T[(2r+1)u] * T[(2c+1)v] * 0.25.
    alignas(64) double inverse[64][64];
    // basis[i][j] = T[(2i+1)j]: forward[8r + c][8u + v] = basis[c][v] * basis[r][u],
    // for the separable estimate of the forward sums (BlockKernelBody.inl).
    alignas(64) double basis[8][8];
};

// The tables for g_cosTable's values; built once, on first use, and never changed.
const BlockKernelTables& KernelTables();

// One block of all three planes at a time. Coefficient blocks are 64 floats, element
// 8u + v; sample blocks 64 floats, element 8r + c. Pixels are addressed by the block's
// first memory row and the row stride; the *Pixels kernels take whole blocks only
// (8 rows and 8 columns inside the picture), and partial blocks go through the
// *Samples kernels with the codec's own gathering and writing.
struct BlockKernels {
    // Forward sums and quantisation of three sample blocks into three coefficient blocks.
    void (*forwardSamples)(const BlockKernelTables& tables, const BlockPassConstants& constants,
                           const float* const samples[3], float* const coefficients[3]);
    // The same from a whole block's pixels, with the forward colour conversion.
    void (*forwardPixels)(const BlockKernelTables& tables, const BlockPassConstants& constants,
                          const unsigned char* pixels, std::size_t stride, float* const coefficients[3]);
    // Dequantisation in place and inverse sums into three sample blocks.
    void (*inverseSamples)(const BlockKernelTables& tables, const BlockPassConstants& constants,
                           float* const coefficients[3], float* const output[3]);
    // The same, then the inverse colour conversion into a whole block's pixels.
    void (*inversePixels)(const BlockKernelTables& tables, const BlockPassConstants& constants,
                          float* const coefficients[3], unsigned char* pixels, std::size_t stride);
    // The rounding the forward sums give their chroma accumulators, on `count`
    // doubles (a multiple of 8; both arrays 64-byte aligned), for tests of its ties.
    void (*roundAccumulators)(const double* in, double* out, std::size_t count);
};

// Each kernel file exports its kernels as one table. The scalar kernels (one value at
// a time, any processor) serve SimdPath::Plain; the vector files exist only in x86-64
// builds.
extern const BlockKernels kBlockKernelsScalar;
extern const BlockKernels kBlockKernelsSse2;
extern const BlockKernels kBlockKernelsAvx2;
extern const BlockKernels kBlockKernelsAvx512;

// The kernels of a path; nullptr for a vector path this build lacks. Whether the
// processor has the path is the caller's question (Supported()).
const BlockKernels* KernelsFor(CodecExecution::SimdPath path);
