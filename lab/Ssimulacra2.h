#pragma once

#include <optional>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/MetricCancel.h"

// SSIMULACRA 2.1: how much a distorted copy of a picture differs from the original as
// a viewer would judge it, 100 for identical pictures, about 90 for visually lossless,
// 50 for medium quality, 10 for very low quality and below 0 for extreme distortion.
// Both pictures are 8-bit sRGB, seen top row first.
//
// The pictures go to linear light, then, at six scales made by halving the linear
// picture with 2x2 box means, to the XYB colour space (shifted and scaled to about
// 0..1). At each scale and for each of X, Y and B three error maps are made from
// Gaussian means (sigma 1.5): 1 - SSIM (without the luminance term's denominator), the
// edges the distorted picture has where the original is smooth (ringing, blocking) and
// the edges the original has where the distorted one is smooth (blur, lost detail).
// The mean and the 4-norm of each of the 108 maps, weighted and mapped, give the score.
//
// It rounds where the published tool rounds (float, with its fused multiply-adds), so
// it gives the tool's scores to the digits the tool prints. Everything runs in a fixed
// order on fixed pieces of the picture, and the kernels of every vector path
// (MOZARO_SIMD; the plain ones where the processor lacks the path or FMA) round alike:
// the results are the same bits for any thread count and path.
class Ssimulacra2 {
public:
    // Pictures narrower or lower than this have no score.
    static constexpr int kMinSide = 8;
    static constexpr int kScales = 6;
    enum Channel { X = 0, Y = 1, B = 2 };
    enum Map { SsimError = 0, Ringing = 1, Blur = 2 };

    struct Result {
        double score = 100.0;
        // Scales measured: 6, fewer for pictures under 256 pixels on a side (a scale
        // is made while the one before it is at least 8 x 8).
        int scales = 0;
        // norms[scale][channel][map][0] is the map's mean, [1] its 4-norm; zero for
        // scales not measured.
        double norms[kScales][3][3][2] = {};
    };

    // The full-scale maps, filled while the score is computed: values[channel][map]
    // holds width x height values, row 0 the picture's top row.
    struct Maps {
        int width = 0;
        int height = 0;
        std::vector<float> values[3][3];
    };

    // The score; empty when a picture is smaller than 8 x 8 or the sizes differ.
    // threads <= 0: MOZARO_THREADS or all hardware threads. Throws std::bad_alloc when
    // the working memory cannot be had, and MetricCancelled when `cancel` asks to stop
    // (it is asked before each scale and before each band of 32 rows of a scale).
    static std::optional<double> Score(const PixelBuffer& original, const PixelBuffer& distorted, int threads = 0,
                                       const MetricCancel& cancel = MetricCancel());

    // The score with the norms it comes from and, when `maps` is given, the full-scale
    // maps (resized to the picture; their values are undefined after a cancel).
    static std::optional<Result> Measure(const PixelBuffer& original, const PixelBuffer& distorted, int threads = 0,
                                         Maps* maps = nullptr, const MetricCancel& cancel = MetricCancel());

    // The score of a set of norms (the weighted sum and its mapping).
    static double ScoreOf(const Result& norms);
};
