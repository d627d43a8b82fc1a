#pragma once

#include <cstdint>

// The SSIMULACRA 2.1 pass's kernels (Ssimulacra2RowsBody.inl, compiled once per
// vector path; the kernel tables are MetricKernels.h) and what they share with
// Ssimulacra2.cpp. Internal to the lab.
//
// At each scale every pixel has 15 values to blur, five per XYB channel c at
// 5c .. 5c + 4: a*a, b*b, a*b, a and b (a the original's value, b the distorted's),
// side by side in 16 floats (the last is zero), so that one step of the recursive
// filter runs over all of them at once. A scale is swept top down in bands of rows:
// each row is made and blurred along x (one work item a row), and each band is
// blurred along y in strips of columns (one item a strip), each strip carrying its
// recursion from band to band and summing its error maps row by row. The rows
// blurred along x live in a ring (Ssimulacra2.cpp says how many it holds).
namespace Ssimulacra2Rows {

constexpr int kLanes = 16;    // values blurred per pixel
constexpr int kRawLanes = 8;  // per pixel: X, Y, B of the original, then of the distorted
constexpr int kStrip = 32;    // pixels per strip of the vertical pass
constexpr int kSums = 18;     // per strip and channel: SSIM error, ringing, blur, each with its 4th power

// The recursive Gaussian (Charalampidis' truncated-cosine form, sigma 1.5): three
// second-order recursions y[n] = n2 (x[n - 6] + x[n + 4]) - d1 y[n - 1] - y[n - 2]
// whose outputs add up, started at n = -4 with zero state and zero outside the
// picture (N = round(3.2795 sigma + 0.2546) = 5).
constexpr int kRadius = 5;
constexpr int kBehind = kRadius + 1;
constexpr int kAhead = kRadius - 1;
constexpr int kFirst = 1 - kRadius;
// A row made for the blur along x has zero pixels -10 .. -1 and w .. w + 3 around it.
constexpr int kPadLeft = kBehind - kFirst;
constexpr int kPadRight = kAhead;

struct Coefficients {
    // Per recursion (k = 1, 3, 5): n2 and d1 as above, and the same unrolled over four
    // outputs: output j of a group is sum_i mulIn[j - i] s_i + mulPrev2[j] y[-2] +
    // mulPrev[j] y[-1], s_i the group's inputs, y[-1] and y[-2] the outputs before it.
    float n2[3], d1[3];
    float mulIn[3][4], mulPrev[3][4], mulPrev2[3][4];
    // The opsin mix's rows and bias, and minus the cube root of the bias.
    float mix[3][3];
    float bias;
    float negBiasRoot;
};

// One scale's sweep.
struct Sweep {
    const Coefficients* g;
    int width;
    int height;
    int ring;            // rows the ring holds
    float* blurred;      // the ring: row y at (y % ring) * width * kLanes
    float* raw;          // the XYB values, likewise with kRawLanes
    const float* zeros;  // kStrip * kLanes zeros
    float* state;        // per strip: the 6 recursion states of kStrip * kLanes values
    double* totals;      // per strip: kSums
    float* maps[3][3];   // [channel][map] full-scale maps (width x height), or null
};

}  // namespace Ssimulacra2Rows
