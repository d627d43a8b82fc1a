#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lab/BdRate.h"
#include "lab/LabStep.h"
#include "lab/Metrics.h"
#include "lab/Rate.h"
#include "lab/Sweep.h"
#include "lab/window/ChartMetric.h"

// The curves of the rate-distortion chart: any number of named series, each a codec's
// points at its qualities. The lab's own two codecs come from its sweep; others (outside
// codecs) are added by name. What the chart draws, the BD-rates of its table and its
// CSV file all come from here, so they agree point for point.
class RdCurves {
public:
    struct Point {
        std::int32_t quality = 0;
        Rate rate;
        Metrics metrics;
        // The lab's step that gives this point, for the lab's own codecs.
        std::optional<LabStep> step;
    };
    struct Series {
        std::string codec;  // the codec's name as the CSV file gives it ("dct", ...)
        std::vector<Point> points;
    };
    // One line of the BD-rate table: a series against the anchor.
    struct BdRow {
        std::size_t series = 0;
        BdRate::Result result;
    };

    // The sweep's points as two series, the block codec's then the wavelet codec's
    // (each left out when the sweep has none of it).
    static std::vector<Series> FromSweep(const std::vector<SweepPoint>& points);

    // The point's rate on the axis: the coded file's, or with `estimate` the
    // estimate's; empty where it has none.
    static std::optional<double> AxisRate(const Point& point, bool estimate);
    // The (rate, value) pairs of a series that can be drawn: a rate and a finite
    // value (an infinite PSNR, a metric not taken, are left out).
    static std::vector<std::pair<double, double>> Drawn(const Series& series, ChartMetric::Id metric, bool estimate);

    // BD-rate of every series but the anchor against it, by PCHIP over the drawn
    // points, as mozaro-cli --bdrate computes it: a distance (Butteraugli) is taken
    // negated so that a negative BD-rate still means less rate for the same quality,
    // and its BD-metric is given back as a distance (negative: closer).
    static std::vector<BdRow> BdRates(const std::vector<Series>& series, std::size_t anchor, ChartMetric::Id metric,
                                      bool estimate);

    // The points of every series as mozaro-cli --sweep --csv writes them (the block
    // codec's arithmetic coder's columns where any point has them, the further
    // metrics' columns where any point took them).
    static std::string Csv(const std::vector<Series>& series);
    // The metrics taken for any point of the series.
    static MetricChoice Asked(const std::vector<Series>& series);
};
