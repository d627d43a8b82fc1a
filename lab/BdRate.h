#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Status.h"

// The Bjontegaard delta of curve B against curve A, each a set of (rate, metric)
// points of one codec. BD-rate: log10(rate) as a function of the metric, interpolated
// through the points, integrated over the metric range both curves cover; the mean
// difference avg gives (10^avg - 1) x 100 %: negative when B needs less rate for the
// same quality. BD-metric (BD-PSNR for PSNR): the metric as a function of log10(rate),
// its mean difference over the rate range both cover.
//
// Interpolation: PCHIP, the shape-preserving piecewise cubic of Fritsch and Carlson
// with the end slopes of scipy's PchipInterpolator (current practice in video coding
// tests), or the least-squares cubic polynomial of the original method.
class BdRate {
public:
    enum class Interpolation { Pchip, Cubic };
    struct Curve {
        std::vector<double> rate;
        std::vector<double> metric;
    };
    struct Result {
        // Failed when refused: too few points, no overlap, or a result that is not a
        // finite number (then neither number is given).
        Status status;
        double bdRatePercent = 0.0;
        std::optional<double> bdMetric;  // empty when the rate ranges do not overlap
    };

    // Points with a rate that is not positive or a metric that is not finite are left
    // out; where several share a metric (or a rate), the first after sorting is kept.
    // Each curve needs at least 4 distinct points. Any finite metric range is taken
    // (the metric is scaled by a power of two while integrating); a result that no
    // double can hold (rates 10^600 apart), or a cubic fit too badly conditioned to
    // mean anything, is refused.
    static Result Compute(const Curve& a, const Curve& b, Interpolation interpolation);

    // The integral from lo to hi of the interpolant through (x, y), x strictly
    // increasing, lo and hi inside [x.front(), x.back()]. NaN for a cubic fit whose
    // points are bunched so closely against the range that it cannot be solved.
    static double Integrate(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi,
                            Interpolation interpolation);
};
