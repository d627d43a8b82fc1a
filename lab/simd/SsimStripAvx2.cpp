/*
 * Wraps the shared strip body, compiled here with internal linkage, as the callable Avx2.
 */
#include <cmath>
#include <cstdint>
#include <immintrin.h>
#include <vector>

#include "lab/SsimStrip.h"

namespace SsimStrip {
namespace {
#include "lab/SsimStripBody.inl"
}  // namespace

void Avx2(const Job& job, int o0, int o1, int strip, int task) { Run(job, o0, o1, strip, task); }

}  // namespace SsimStrip
