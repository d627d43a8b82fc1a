#pragma once

#include <string>
#include <vector>

#include "core/Status.h"
#include "lab/BdRate.h"

// A curve of a CSV file as --sweep writes it, read for --bdrate: a rate column (bpp,
// the coded files', or bpp_estimate) against one metric's, a point a row. The file is read through a bounded
// buffer, so that a hostile or endless one is refused early.
class CurveFile {
public:
    // Appends to `curve` the rows of `codec` (any when empty; then the file must hold
    // one codec) of the CSV file at `path`. Failed with "path: reason".
    static Status Read(const std::string& path, const std::string& rate, const std::string& metric,
                       const std::string& codec, BdRate::Curve* curve);

    // Every codec's curves in one CSV file, for --bdrate --anchor.
    struct Codec {
        std::string name;
        std::vector<double> rate;
        // One for each of Codecs::metrics, the same length as rate; NaN where a row has
        // no value (the point is then left out of that curve).
        std::vector<std::vector<double>> metric;
    };
    struct Codecs {
        std::vector<std::string> metrics;  // the wanted metrics the file has columns for, in their order
        std::vector<Codec> codecs;         // in the order of their first rows
    };
    // Reads the rows of every codec of the CSV file at `path` (which needs a codec
    // column and the rate's): the rate and each of `metrics` that is a column of the
    // file. Within the bounds of Read. Failed with "path: reason".
    static Status ReadCodecs(const std::string& path, const std::string& rate, const std::vector<std::string>& metrics,
                             Codecs* codecs);
};
