// The lab's kernels for the plain path (and SSE2, which every x86-64 build has): the
// bodies compiled with the build's own flags, the SSIM window along a row one output
// at a time.
#if defined(__SSE2__)
#include <emmintrin.h>  // the streaming stores of the next scale of MS-SSIM
#endif

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "lab/MetricKernels.h"

namespace {

struct V {
    static int Horizontal(const double*, int, const double*, double*) { return 0; }
};

using namespace SsimStrip;
#include "lab/MetricRowBody.inl"
#include "lab/SsimStripBody.inl"
#include "lab/Ssimulacra2RowsBody.inl"

}  // namespace

const MetricKernels kMetricKernelsPlain{Run, MetricRow, ssimulacra2::Ssimulacra2Row, ssimulacra2::Ssimulacra2Strip};
