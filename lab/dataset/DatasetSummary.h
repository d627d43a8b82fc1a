#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/Status.h"
#include "lab/BdRate.h"
#include "lab/dataset/DatasetTable.h"

// What a run over many pictures says of each codec against an anchor codec, for each
// metric of the run: every picture's BD-rate (BdRate, PCHIP, log10 of the coded bpp
// against the metric), their equal-weight mean and median, the smallest and largest
// with their pictures, and the BD-rate of the averaged curves (at each quality the
// mean bpp and the mean metric over the pictures). A distance (Butteraugli) is taken
// negated, as --bdrate does, so that a negative BD-rate always means fewer bits for
// the same quality.
//
// Nothing is dropped silently: a picture whose curves overlap over less than half of
// the anchor's metric range, whose curve is not monotonic, or whose BD-rate is refused
// is named in a warning (a refused one is also left out of the statistics, and says
// why).
class DatasetSummary {
public:
    struct Options {
        std::string anchor;        // empty: the first codec of the table
        std::string rate = "bpp";  // the rate column
    };
    struct Picture {
        std::string name;
        std::string sha256;
        bool ok = false;
        double percent = 0.0;
        std::string why;  // when refused
    };
    struct Line {
        std::string codec;
        std::string metric;
        std::vector<Picture> pictures;  // in the table's order
        std::size_t counted = 0;        // pictures with a BD-rate
        double mean = 0.0;
        double median = 0.0;
        double min = 0.0;
        double max = 0.0;
        std::string minPicture;
        std::string maxPicture;
        bool averagedOk = false;
        double averaged = 0.0;
        std::size_t averagedPoints = 0;  // qualities of the anchor's averaged curve
        std::string averagedWhy;
    };
    // A codec's averaged curve in one metric (the metric as measured, a distance too):
    // (mean bpp, mean metric) at each quality every picture has, in quality order.
    struct Curve {
        std::string codec;
        std::string metric;
        std::vector<std::pair<double, double>> points;
    };
    struct Result {
        std::string anchor;
        std::vector<std::string> codecs;   // in order of first appearance
        std::vector<std::string> metrics;  // the metric columns of the table
        std::vector<Line> lines;           // each codec but the anchor, each metric
        std::vector<std::string> warnings;
        std::vector<Curve> averagedCurves;  // each codec, each metric
    };

    // Failed when the table has no rate or quality column, or the anchor is not one of
    // its codecs.
    static Status Compute(const DatasetTable& table, const Options& options, Result* result);

    // The labels of each figure: what it is and which way is better.
    static std::string Convention(const std::string& statistic, const Line& line, const std::string& anchor);

    static std::string Table(const Result& result);
    static std::string Csv(const Result& result);
    static std::string Json(const Result& result);
};
