#include "lab/BdRate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

constexpr std::size_t kMinPoints = 4;
// The smallest pivot of the cubic fit's elimination against the largest below which
// the fit is refused: about ten digits lost of sixteen.
constexpr double kCubicPivotRatio = 1e-10;

// (x, y) sorted by x, with repeated x left out.
void SortedUnique(std::vector<std::pair<double, double>>& points, std::vector<double>* x, std::vector<double>* y) {
    std::stable_sort(points.begin(), points.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
    x->clear();
    y->clear();
    for (const auto& [px, py] : points) {
        if (!x->empty() && px == x->back()) continue;
        x->push_back(px);
        y->push_back(py);
    }
}

double Sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// Slopes at the points, as scipy's PchipInterpolator sets them.
std::vector<double> PchipSlopes(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = x.size();
    std::vector<double> h(n - 1);
    std::vector<double> m(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        h[k] = x[k + 1] - x[k];
        m[k] = (y[k + 1] - y[k]) / h[k];
    }
    std::vector<double> d(n, 0.0);
    for (std::size_t k = 1; k + 1 < n; ++k) {
        if (Sign(m[k - 1]) != Sign(m[k]) || m[k - 1] == 0.0 || m[k] == 0.0) continue;
        // Weighted harmonic mean of the neighbouring secants.
        const double w1 = 2.0 * h[k] + h[k - 1];
        const double w2 = h[k] + 2.0 * h[k - 1];
        d[k] = (w1 + w2) / (w1 / m[k - 1] + w2 / m[k]);
    }
    // One-sided three-point estimates at the ends, kept shape-preserving.
    auto edge = [](double h0, double h1, double m0, double m1) {
        double e = ((2.0 * h0 + h1) * m0 - h0 * m1) / (h0 + h1);
        if (Sign(e) != Sign(m0)) {
            e = 0.0;
        } else if (Sign(m0) != Sign(m1) && std::fabs(e) > 3.0 * std::fabs(m0)) {
            e = 3.0 * m0;
        }
        return e;
    };
    d[0] = edge(h[0], h[1], m[0], m[1]);
    d[n - 1] = edge(h[n - 2], h[n - 3], m[n - 2], m[n - 3]);
    return d;
}

// The antiderivative (in t = (x - x0) / h, times h) of the cubic Hermite piece with
// values y0, y1 and slopes d0, d1, from 0 to t.
double HermiteArea(double h, double y0, double y1, double d0, double d1, double t) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    const double h00 = t - t3 + t4 / 2.0;
    const double h10 = t2 / 2.0 - 2.0 * t3 / 3.0 + t4 / 4.0;
    const double h01 = t3 - t4 / 2.0;
    const double h11 = -t3 / 3.0 + t4 / 4.0;
    return h * (y0 * h00 + h * d0 * h10 + y1 * h01 + h * d1 * h11);
}

double IntegratePchip(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi) {
    const std::vector<double> d = PchipSlopes(x, y);
    double area = 0.0;
    for (std::size_t k = 0; k + 1 < x.size(); ++k) {
        const double a = std::max(lo, x[k]);
        const double b = std::min(hi, x[k + 1]);
        if (b <= a) continue;
        const double h = x[k + 1] - x[k];
        area += HermiteArea(h, y[k], y[k + 1], d[k], d[k + 1], (b - x[k]) / h) -
                HermiteArea(h, y[k], y[k + 1], d[k], d[k + 1], (a - x[k]) / h);
    }
    return area;
}

// Least-squares cubic through the points, in u = (x - centre) / half for conditioning,
// solved from the normal equations by Gaussian elimination with pivoting; then its
// exact integral.
double IntegrateCubic(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi) {
    const double centre = (x.front() + x.back()) / 2.0;
    const double half = (x.back() - x.front()) / 2.0;
    double a[4][5] = {};
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double u = (x[i] - centre) / half;
        double p[4] = {1.0, u, u * u, u * u * u};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) a[r][c] += p[r] * p[c];
            a[r][4] += p[r] * y[i];
        }
    }
    // Points bunched against the range make the normal equations nearly singular and
    // their solution meaningless; such a fit gives no value (NaN) rather than one.
    double largest = 0.0;
    double smallest = std::numeric_limits<double>::infinity();
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        for (int c = 0; c < 5; ++c) std::swap(a[col][c], a[pivot][c]);
        largest = std::max(largest, std::fabs(a[col][col]));
        smallest = std::min(smallest, std::fabs(a[col][col]));
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (int c = col; c < 5; ++c) a[r][c] -= f * a[col][c];
        }
    }
    if (!(smallest > kCubicPivotRatio * largest)) return std::numeric_limits<double>::quiet_NaN();
    double coef[4];
    for (int r = 0; r < 4; ++r) coef[r] = a[r][4] / a[r][r];
    auto primitive = [&](double xv) {
        const double u = (xv - centre) / half;
        return half * (coef[0] * u + coef[1] * u * u / 2.0 + coef[2] * u * u * u / 3.0 + coef[3] * u * u * u * u / 4.0);
    };
    return primitive(hi) - primitive(lo);
}

// The mean difference B - A of two functions given by their points over the range
// both cover, or empty when they share none.
std::optional<double> MeanDifference(const std::vector<double>& xa, const std::vector<double>& ya,
                                     const std::vector<double>& xb, const std::vector<double>& yb,
                                     BdRate::Interpolation interpolation) {
    const double lo = std::max(xa.front(), xb.front());
    const double hi = std::min(xa.back(), xb.back());
    if (!(lo < hi)) return std::nullopt;
    const double ia = BdRate::Integrate(xa, ya, lo, hi, interpolation);
    const double ib = BdRate::Integrate(xb, yb, lo, hi, interpolation);
    return (ib - ia) / (hi - lo);
}

}  // namespace

double BdRate::Integrate(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi,
                         Interpolation interpolation) {
    return interpolation == Interpolation::Pchip ? IntegratePchip(x, y, lo, hi) : IntegrateCubic(x, y, lo, hi);
}

BdRate::Result BdRate::Compute(const Curve& a, const Curve& b, Interpolation interpolation) {
    Result result;
    const Curve* curves[2] = {&a, &b};
    // The metric is scaled by a power of two (exact) to below 1 in magnitude, so that
    // no sum or product of the integration overflows whatever range the metric spans;
    // the mean differences scale back the same way. log10 of a rate is within +-324.
    double largest = 0.0;
    for (const Curve* curve : curves) {
        const std::size_t n = std::min(curve->rate.size(), curve->metric.size());
        for (std::size_t i = 0; i < n; ++i)
            if (curve->rate[i] > 0.0 && std::isfinite(curve->rate[i]) && std::isfinite(curve->metric[i]))
                largest = std::max(largest, std::fabs(curve->metric[i]));
    }
    const int scale = largest > 0.0 ? std::ilogb(largest) + 1 : 0;
    std::vector<double> metric[2];
    std::vector<double> logRate[2];
    std::vector<double> byRateX[2];
    std::vector<double> byRateY[2];
    for (int c = 0; c < 2; ++c) {
        std::vector<std::pair<double, double>> byMetric;
        std::vector<std::pair<double, double>> byRate;
        const std::size_t n = std::min(curves[c]->rate.size(), curves[c]->metric.size());
        for (std::size_t i = 0; i < n; ++i) {
            const double r = curves[c]->rate[i];
            const double m = curves[c]->metric[i];
            if (!(r > 0.0) || !std::isfinite(r) || !std::isfinite(m)) continue;
            const double scaled = std::ldexp(m, -scale);
            byMetric.emplace_back(scaled, std::log10(r));
            byRate.emplace_back(std::log10(r), scaled);
        }
        SortedUnique(byMetric, &metric[c], &logRate[c]);
        SortedUnique(byRate, &byRateX[c], &byRateY[c]);
        if (metric[c].size() < kMinPoints || byRateX[c].size() < kMinPoints) {
            result.status =
                Status::Error(std::string("curve ") + (c == 0 ? "A" : "B") + " has fewer than 4 usable points");
            return result;
        }
    }
    const std::optional<double> avg = MeanDifference(metric[0], logRate[0], metric[1], logRate[1], interpolation);
    if (!avg) {
        result.status = Status::Error("the curves' metric ranges do not overlap");
        return result;
    }
    const char* noValue = "the interpolation gives no finite value (points too close together for the cubic fit?)";
    if (!std::isfinite(*avg)) {
        result.status = Status::Error(noValue);
        return result;
    }
    // 10^avg - 1 without the cancellation of a small avg.
    result.bdRatePercent = std::expm1(*avg * std::log(10.0)) * 100.0;
    if (!std::isfinite(result.bdRatePercent)) {
        char text[128];
        std::snprintf(text, sizeof text, "the BD-rate is beyond the range of numbers (B's rates are 10^%.0f times A's)",
                      *avg);
        result.status = Status::Error(text);
        return result;
    }
    const std::optional<double> mean =
        MeanDifference(byRateX[0], byRateY[0], byRateX[1], byRateY[1], interpolation);
    if (mean) {
        if (!std::isfinite(*mean)) {
            result.status = Status::Error(noValue);
            return result;
        }
        result.bdMetric = std::ldexp(*mean, scale);
        if (!std::isfinite(*result.bdMetric)) {
            result.status = Status::Error("the BD-metric is beyond the range of numbers");
            return result;
        }
    }
    return result;
}
