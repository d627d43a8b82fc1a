#include <cmath>
#include <cstdint>
#include <vector>
#if defined(__AVX2__)
// Built for a wider instruction set as a whole: the body then takes the vector code.
#include <immintrin.h>
#endif

#include "lab/SsimStrip.h"

namespace SsimStrip {
namespace {
#include "lab/SsimStripBody.inl"
}  // namespace

void Plain(const Job& job, int o0, int o1, int strip, int task) { Run(job, o0, o1, strip, task); }

}  // namespace SsimStrip
