#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/BdRateAnchor.h"
#include "cli/CommandLine.h"
#include "cli/OutputFiles.h"
#include "core/Status.h"
#include "lab/BdRate.h"

// --bdrate A B: the BD-rate (and BD-metric) of the curve in sweep CSV file B
// against A's, as two lines of text. --bdrate FILE... --anchor=CODEC: every other
// codec's against the anchor's, for each metric column of the files (BdRateAnchor),
// as a table, CSV or JSON.
class BdRateMode {
public:
    struct Options {
        std::string a;
        std::string b;
        std::string rate = "bpp";        // the coded files', or "bpp_estimate"
        std::string metric = "psnr_db";  // or "ssim_y"
        bool pchip = true;               // else a cubic fit
        std::string codecA;              // the rows to read; any when empty
        std::string codecB;
        // With an anchor: the files, the metrics (all that --metric takes, or the one
        // it names) and the machine formats ("-": standard output).
        std::string anchor;
        std::vector<std::string> files;
        std::vector<std::string> metrics;
        std::optional<std::string> csv;
        std::optional<std::string> json;
    };
    // The metrics --metric takes, in the order of the anchor table's columns.
    static const std::vector<std::string>& Metrics();
    // Fills `options`; failed with the usage error's message.
    static Status Parse(const CommandLine::Options& o, Options* options);

    struct Result {
        BdRate::Result pair;           // without an anchor
        BdRateAnchor::Table anchored;  // with one
    };
    // Butteraugli's distances, where less is better.
    static bool LowerIsBetter(const std::string& metric) { return metric.rfind("butteraugli", 0) == 0; }
    // Reads both curves and computes; failed with the failure's message.
    static Status Run(const Options& options, Result* result);

    static std::string Table(const Options& options, const Result& result);
    static std::vector<OutputFiles::File> Files(const Options& options, const Result& result);
};
