#pragma once

#include <string>
#include <vector>

#include "core/Status.h"
#include "lab/BdRate.h"

// --bdrate --anchor=CODEC: the BD-rate of every other codec of one or more sweep CSV
// files against the anchor's curve, for each metric column the files have, as a
// table and in CSV and JSON.
class BdRateAnchor {
public:
    struct Row {
        std::string codec;
        std::vector<BdRate::Result> cells;  // one for each of Table::metrics; failed: n/a and why
    };
    struct Table {
        std::string anchor;
        std::vector<std::string> metrics;  // the wanted metrics some file has, in their order
        std::vector<Row> rows;             // the other codecs, in the order the files give them
    };

    // B's curve against A's on `metric`, as --bdrate computes it: a distance
    // (butteraugli_*), better lower, is integrated negated, so that a negative BD-rate
    // still means that B needs less rate, and its mean difference is given back as a
    // distance (B's less A's).
    static BdRate::Result Delta(BdRate::Curve a, BdRate::Curve b, const std::string& metric, bool pchip);

    // Reads `files` (a codec may be in only one of them) and compares. Failed with a
    // file's problem, or when the anchor or any other codec is missing.
    static Status Run(const std::vector<std::string>& files, const std::string& anchor, const std::string& rate,
                      const std::vector<std::string>& metrics, bool pchip, Table* table);

    // A column for each metric, a line for each codec: the BD-rate in %, n/a where
    // refused, the reasons below.
    static std::string Text(const Table& table, const std::string& rate, bool pchip);
    // codec,anchor,metric,bd_rate_percent,bd_metric,refused: a row for each codec and metric.
    static std::string Csv(const Table& table);
    static std::string Json(const Table& table, const std::vector<std::string>& files, const std::string& rate,
                            bool pchip);
};
