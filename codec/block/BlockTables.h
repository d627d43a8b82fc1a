#pragma once

#include <cstdint>

// Tables shared by every block codec.

// g_cosTable[i] = cos(i * 0.19635f), the angle step being the float nearest to
// 0.19635 (0.19634999334812164), not pi/16. Filled by every CBlockCodec construction;
// the passes read entries 0..105 (the largest index is 15 * 7).
extern float g_cosTable[128];

// Quantiser steps in natural order (element 8u + v for vertical frequency u and
// horizontal frequency v): the example luminance and chrominance tables of
// ITU-T T.81 Annex K, Tables K.1 and K.2.
extern const std::int32_t g_lumQuant[64];
extern const std::int32_t g_chromQuant[64];

// Fills g_cosTable on the first call, once for the process; a call made meanwhile on
// another thread waits for it.
void FillCosTable();
// The value FillCosTable stores in entry i: cos(i * kCosStep) in double, as a float.
float CosTableEntry(int i);

// The angle step of g_cosTable, held as a float.
constexpr float kCosStep = 0.19635f;

// C(0) of the transforms: the float 0.707 (0.7070000171661377) standing in for 1/sqrt(2).
constexpr float kC0 = 0.707f;

// C(k): kC0 for k = 0, 1.0 otherwise.
constexpr float TransformC(int k) { return k == 0 ? kC0 : 1.0f; }

// C(u) C(v) / 4 in double: the normalisation of coefficient 8u + v.
inline double CoefficientNorm(int u, int v) { return static_cast<double>(TransformC(u)) * TransformC(v) * 0.25; }

// The quantiser's factor C(u) C(v) / 4 / (Q * scale) in double, for step Q.
inline double QuantiseFactor(int u, int v, std::int32_t step, float scale) {
    return CoefficientNorm(u, v) / (static_cast<double>(step) * static_cast<double>(scale));
}
