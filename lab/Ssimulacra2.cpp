#include "lab/Ssimulacra2.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/CWorkerPool.h"
#include "core/CodecExecution.h"
#include "lab/MetricKernels.h"
#include "lab/Ssimulacra2Rows.h"

namespace {

namespace rows = Ssimulacra2Rows;

// The blur's and the colour conversion's constants, computed in double and rounded to
// float once, as the published tool rounds them.
rows::Coefficients MakeCoefficients() {
    const double sigma = 1.5;
    const double radius = rows::kRadius;
    const double pi = 3.141592653589793238;
    double omega[3], p[3], r[3], rho[3];
    for (int i = 0; i < 3; ++i) {
        omega[i] = (2 * i + 1) * pi / (2.0 * radius);
        const double sign = i == 1 ? -1.0 : 1.0;
        p[i] = sign / std::tan(0.5 * omega[i]);
        r[i] = sign * p[i] * p[i] / std::sin(omega[i]);
        rho[i] = std::exp(-0.5 * sigma * sigma * omega[i] * omega[i]) / radius;
    }
    // The weights beta of the three cosines solve a 3x3 system: unit gain, the
    // variance sigma^2, and a third row that removes the window's first-order term.
    const double d13 = p[0] * r[1] - r[0] * p[1];
    const double d35 = p[1] * r[2] - r[1] * p[2];
    const double d51 = p[2] * r[0] - r[2] * p[0];
    const double z15 = d35 / d13;
    const double z35 = d51 / d13;
    const double m[3][3] = {{p[0], p[1], p[2]}, {r[0], r[1], r[2]}, {z15, z35, 1.0}};
    const double rhs[3] = {1.0, radius * radius - sigma * sigma, z15 * rho[0] + z35 * rho[1] + rho[2]};
    const auto det3 = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double det = det3(m);
    rows::Coefficients g{};
    for (int i = 0; i < 3; ++i) {
        double mi[3][3];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) mi[row][col] = col == i ? rhs[row] : m[row][col];
        const double beta = det3(mi) / det;
        const double n2 = -beta * std::cos(omega[i] * (radius + 1.0));
        const double d1 = -2.0 * std::cos(omega[i]);
        const double dd = d1 * d1;
        g.n2[i] = static_cast<float>(n2);
        g.d1[i] = static_cast<float>(d1);
        // Four steps of the recursion written out in the inputs and the two outputs
        // before them.
        const double mulPrev[4] = {-d1, dd - 1.0, -dd * d1 + 2.0 * d1, dd * dd - 3.0 * dd + 1.0};
        const double mulPrev2[4] = {-1.0, d1, -dd + 1.0, dd * d1 - 2.0 * d1};
        const double mulIn[4] = {n2, -d1 * n2, dd * n2 - n2, -dd * d1 * n2 + 2.0 * d1 * n2};
        for (int j = 0; j < 4; ++j) {
            g.mulPrev[i][j] = static_cast<float>(mulPrev[j]);
            g.mulPrev2[i][j] = static_cast<float>(mulPrev2[j]);
            g.mulIn[i][j] = static_cast<float>(mulIn[j]);
        }
    }
    // The opsin absorbance mix: rows summing to 1 (as floats), and a small bias.
    const float m02 = 0.078f, m00 = 0.30f, m12 = 0.078f, m10 = 0.23f;
    const float m20 = 0.24342268924547819f, m21 = 0.20476744424496821f;
    const float mix[3][3] = {{m00, 1.0f - m02 - m00, m02}, {m10, 1.0f - m12 - m10, m12}, {m20, m21, 1.0f - m20 - m21}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) g.mix[row][col] = mix[row][col];
    g.bias = 0.0037930732552754493f;
    g.negBiasRoot = -std::cbrt(g.bias);
    return g;
}

const rows::Coefficients& TheCoefficients() {
    static const rows::Coefficients g = MakeCoefficients();
    return g;
}

// sRGB bytes to linear light as the published tool gets them: the byte times
// 1/255 in float, then its rational approximation of the sRGB curve (Horner in fused
// steps, one division), linear below 0.04045.
struct LinearTable {
    float value[256];
    LinearTable() {
        const float p[5] = {2.200248328e-04f, 1.043637593e-02f, 1.624820318e-01f, 7.961564959e-01f, 8.210152774e-01f};
        const float q[5] = {2.631846970e-01f, 1.076976492e+00f, 4.987528350e-01f, -5.512498495e-02f, 6.521209011e-03f};
        const float scale = static_cast<float>(1.0 / 255);
        for (int i = 0; i < 256; ++i) {
            const float x = scale * static_cast<float>(i);
            float yp = p[4], yq = q[4];
            for (int k = 3; k >= 0; --k) {
                yp = std::fma(yp, x, p[k]);
                yq = std::fma(yq, x, q[k]);
            }
            value[i] = x > 0.04045f ? yp / yq : x * (1.0f / 12.92f);
        }
    }
};

const LinearTable& TheTable() {
    static const LinearTable table;
    return table;
}

// Where one scale's linear pictures come from: the 8-bit pictures at full scale, float
// planes (r, g, b per pixel, rows top down) below it.
struct Source {
    const PixelBuffer* bytes[2] = {nullptr, nullptr};
    const float* linear[2] = {nullptr, nullptr};
    int width = 0;
    int height = 0;

    // Row y (0 at the top) of picture i as r, g, b floats; `scratch` holds 3 * width.
    const float* Row(int i, int y, float* scratch) const {
        if (linear[i] != nullptr) return linear[i] + static_cast<std::size_t>(y) * width * 3;
        const PixelBuffer& p = *bytes[i];
        const std::uint8_t* in = p.Pixel(0, p.height - 1 - y);  // memory rows run bottom up
        const float* table = TheTable().value;
        for (int x = 0; x < width; ++x) {
            scratch[3 * x + 0] = table[in[3 * x + 2]];
            scratch[3 * x + 1] = table[in[3 * x + 1]];
            scratch[3 * x + 2] = table[in[3 * x + 0]];
        }
        return scratch;
    }
};

// One thread's working rows, kept from item to item.
struct Scratch {
    std::vector<float> rows[2];
    std::vector<float> values;
    std::vector<float> planes;
};

Scratch& TheScratch() {
    thread_local Scratch scratch;
    return scratch;
}

// The 2x2 box means of a scale's linear pictures, summed in the published tool's
// order ((top left + top right) + bottom left) + bottom right, the last column and row
// repeated on an odd side.
void Downsample(const Source& in, int i, int oy, float* out) {
    Scratch& s = TheScratch();
    s.rows[0].resize(static_cast<std::size_t>(in.width) * 3);
    s.rows[1].resize(static_cast<std::size_t>(in.width) * 3);
    const float* top = in.Row(i, 2 * oy, s.rows[0].data());
    const float* bottom = in.Row(i, std::min(2 * oy + 1, in.height - 1), s.rows[1].data());
    const int ow = (in.width + 1) / 2;
    for (int ox = 0; ox < ow; ++ox) {
        const int x0 = 2 * ox;
        const int x1 = std::min(2 * ox + 1, in.width - 1);
        for (int ch = 0; ch < 3; ++ch) {
            float sum = top[3 * x0 + ch];
            sum += top[3 * x1 + ch];
            sum += bottom[3 * x0 + ch];
            sum += bottom[3 * x1 + ch];
            out[3 * ox + ch] = sum * 0.25f;
        }
    }
}

// Runs body(item) for every item on the pool; a thread that cannot have its working
// rows marks the pass failed (the pool's items must not throw) and the failure is
// thrown here, in the caller.
template <class Body>
void ForAll(int threads, int count, Body&& body) {
    std::atomic<bool> failed{false};
    CWorkerPool::For(threads, count, [&](std::int64_t item) {
        if (failed.load(std::memory_order_relaxed)) return;
        try {
            body(static_cast<int>(item));
        } catch (const std::bad_alloc&) {
            failed.store(true, std::memory_order_relaxed);
        }
    });
    if (failed.load()) throw std::bad_alloc();
}

// The weights of the 108 norms, per channel and scale: 1-norms of the SSIM error,
// ringing and blur maps, then their 4-norms. Published with the 2.1 version.
constexpr double kWeights[108] = {
    // X, scales 1:1 to 1:32
    0.0, 0.0007376606707406586, 0.0, 0.0, 0.0007793481682867309, 0.0,                                  //
    0.0, 0.0004371155730107379, 0.0, 1.1041726426657346, 0.00066284834129271, 0.00015231632783718752,  //
    0.0, 0.0016406437456599754, 0.0, 1.8422455520539298, 11.441172603757666, 0.0,                      //
    0.0007989109436015163, 0.000176816438078653, 0.0, 1.8787594979546387, 10.94906990605142, 0.0,      //
    0.0007289346991508072, 0.9677937080626833, 0.0, 0.00014003424285435884, 0.9981766977854967,
    0.00031949755934435053,                                            //
    0.0004550992113792063, 0.0, 0.0, 0.0013648766163243398, 0.0, 0.0,  //
    // Y
    0.0, 0.0, 0.0, 7.466890328078848, 0.0, 17.445833984131262,                                      //
    0.0006235601634041466, 0.0, 0.0, 6.683678146179332, 0.00037724407979611296, 1.027889937768264,  //
    225.20515300849274, 0.0, 0.0, 19.213238186143016, 0.0011401524586618361, 0.001237755635509985,  //
    176.39317598450694, 0.0, 0.0, 24.43300999870476, 0.28520802612117757, 0.0004485436923833408,    //
    0.0, 0.0, 0.0, 34.77906344483772, 44.835625328877896, 0.0,                                      //
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0,                                                                   //
    // B
    0.0, 0.0008680556573291698, 0.0, 0.0, 0.0, 0.0,                              //
    0.0, 0.0005313191874358747, 0.0, 0.00016533814161379112, 0.0, 0.0,           //
    0.0, 0.0, 0.0, 0.0004179171803251336, 0.0017290828234722833, 0.0,            //
    0.0020827005846636437, 0.0, 0.0, 8.826982764996862, 23.19243343998926, 0.0,  //
    95.1080498811086, 0.9863978034400682, 0.9834382792465353, 0.0012286405048278493, 171.2667255897307,
    0.9807858872435379,                                                 //
    0.0, 0.0, 0.0, 0.0005130064588990679, 0.0, 0.00010854057858411537,  //
};

}  // namespace

double Ssimulacra2::ScoreOf(const Result& r) {
    // The weights are taken in order over the scales measured, so with fewer than six
    // scales the later channels take earlier scales' weights: the published tool does
    // the same, and its scores for small pictures come out of it.
    double sum = 0.0;
    int i = 0;
    for (int c = 0; c < 3; ++c)
        for (int scale = 0; scale < r.scales; ++scale)
            for (int norm = 0; norm < 2; ++norm)
                for (int map = 0; map < 3; ++map) sum += kWeights[i++] * std::fabs(r.norms[scale][c][map][norm]);
    double v = sum * 0.9562382616834844;
    v = 2.326765642916932 * v - 0.020884521182843837 * v * v + 6.248496625763138e-05 * v * v * v;
    return v > 0.0 ? 100.0 - 10.0 * std::pow(v, 0.6276336467831387) : 100.0;
}

std::optional<double> Ssimulacra2::Score(const PixelBuffer& original, const PixelBuffer& distorted, int threads,
                                         const MetricCancel& cancel) {
    const auto result = Measure(original, distorted, threads, nullptr, cancel);
    if (!result) return std::nullopt;
    return result->score;
}

std::optional<Ssimulacra2::Result> Ssimulacra2::Measure(const PixelBuffer& original, const PixelBuffer& distorted,
                                                        int threads, Maps* maps, const MetricCancel& cancel) {
    if (original.width != distorted.width || original.height != distorted.height) return std::nullopt;
    if (original.width < kMinSide || original.height < kMinSide) return std::nullopt;
    if (threads <= 0) threads = CodecExecution::ThreadsFromEnvironment();
    const int w0 = original.width;
    const int h0 = original.height;
    if (maps != nullptr) {
        maps->width = w0;
        maps->height = h0;
        for (auto& channel : maps->values)
            for (auto& map : channel) map.assign(static_cast<std::size_t>(w0) * h0, 0.0f);
    }

    // The sweep runs in passes: each makes the rows (blurred along x) that the next
    // band of rows needs and meanwhile runs the previous band's strips, one hand-over a
    // band. The ring holds the rows those two read and write: two bands and the 10
    // rows of the vertical filter's reach. The band height sets only how much runs
    // between hand-overs, never a sum.
    const int band = 32;
    const int ring = 2 * band + rows::kBehind + rows::kAhead;
    const int strips0 = (w0 + rows::kStrip - 1) / rows::kStrip;
    std::vector<float> ringBlurred(static_cast<std::size_t>(ring) * w0 * rows::kLanes);
    std::vector<float> ringRaw(static_cast<std::size_t>(ring) * w0 * rows::kRawLanes);
    std::vector<float> state(static_cast<std::size_t>(strips0) * 6 * rows::kStrip * rows::kLanes);
    std::vector<double> totals(static_cast<std::size_t>(strips0) * rows::kSums);
    const std::vector<float> zeros(rows::kStrip * rows::kLanes, 0.0f);
    std::vector<float> planes[2][2];  // [scale % 2][picture]: linear r, g, b
    const MetricKernels& kernels = MetricKernelsFor(CodecExecution::SimdFromEnvironment());

    Result result;
    Source source;
    source.bytes[0] = &original;
    source.bytes[1] = &distorted;
    source.width = w0;
    source.height = h0;
    for (int scale = 0; scale < kScales; ++scale) {
        // A scale is made while the one before it is at least 8 x 8, as in the
        // published tool (so an 8 x 8 picture is also measured at 4 x 4).
        if (source.width < kMinSide || source.height < kMinSide) break;
        // The scale's first question; the others come before each band below.
        cancel.Check();
        if (scale > 0) {
            const int ow = (source.width + 1) / 2;
            const int oh = (source.height + 1) / 2;
            std::vector<float>* next = planes[scale % 2];
            for (int i = 0; i < 2; ++i) next[i].resize(static_cast<std::size_t>(ow) * oh * 3);
            ForAll(threads, 2 * oh, [&](int item) {
                const int i = item / oh;
                const int oy = item % oh;
                Downsample(source, i, oy, next[i].data() + static_cast<std::size_t>(oy) * ow * 3);
            });
            source.linear[0] = next[0].data();
            source.linear[1] = next[1].data();
            source.width = ow;
            source.height = oh;
        }
        const int w = source.width;
        const int h = source.height;
        rows::Sweep sweep{};
        sweep.g = &TheCoefficients();
        sweep.width = w;
        sweep.height = h;
        sweep.ring = ring;
        sweep.blurred = ringBlurred.data();
        sweep.raw = ringRaw.data();
        sweep.zeros = zeros.data();
        sweep.state = state.data();
        sweep.totals = totals.data();
        if (scale == 0 && maps != nullptr)
            for (int c = 0; c < 3; ++c)
                for (int m = 0; m < 3; ++m) sweep.maps[c][m] = maps->values[c][m].data();
        const int strips = (w + rows::kStrip - 1) / rows::kStrip;
        std::fill(state.begin(), state.end(), 0.0f);
        std::fill(totals.begin(), totals.end(), 0.0);
        const int bands = (h + band - 1) / band;
        int made = 0;
        for (int k = 0; k <= bands; ++k) {
            if (k > 0) cancel.Check();
            // Band k's steps read rows up to its last row + 4.
            const int first = made;
            const int need = k < bands ? std::min(h, (k + 1) * band + rows::kAhead) : h;
            made = need;
            const int stripItems = k > 0 ? strips : 0;
            const int n0 = k == 1 ? rows::kFirst : (k - 1) * band;
            const int n1 = std::min(h, k * band);
            ForAll(threads, stripItems + need - first, [&](int item) {
                if (item < stripItems) {
                    kernels.ssimulacra2Strip(sweep, item, n0, n1);
                    return;
                }
                const int y = first + item - stripItems;
                Scratch& s = TheScratch();
                s.rows[0].resize(static_cast<std::size_t>(w) * 3);
                s.rows[1].resize(static_cast<std::size_t>(w) * 3);
                s.values.resize(static_cast<std::size_t>(w + rows::kPadLeft + rows::kPadRight) * rows::kLanes);
                s.planes.resize(static_cast<std::size_t>(w) * 6);
                const float* a = source.Row(0, y, s.rows[0].data());
                const float* b = source.Row(1, y, s.rows[1].data());
                kernels.ssimulacra2Row(sweep, y, a, b, s.values.data(), s.planes.data());
            });
        }
        const double perPixel = 1.0 / (static_cast<double>(w) * static_cast<double>(h));
        for (int c = 0; c < 3; ++c) {
            double sums[6] = {};
            for (int j = 0; j < strips; ++j)
                for (int k = 0; k < 6; ++k) sums[k] += totals[static_cast<std::size_t>(j) * rows::kSums + 6 * c + k];
            for (int map = 0; map < 3; ++map) {
                result.norms[scale][c][map][0] = perPixel * sums[2 * map];
                result.norms[scale][c][map][1] = std::sqrt(std::sqrt(perPixel * sums[2 * map + 1]));
            }
        }
        result.scales = scale + 1;
    }
    result.score = ScoreOf(result);
    return result;
}
