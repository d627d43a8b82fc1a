#pragma once

#include <string>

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
};
