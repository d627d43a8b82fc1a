#pragma once

#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputFiles.h"
#include "core/Status.h"
#include "lab/BdRate.h"

// --bdrate A B: the BD-rate (and BD-metric) of the curve in sweep CSV file B
// against A's, as two lines of text.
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
    };
    // Fills `options`; failed with the usage error's message.
    static Status Parse(const CommandLine::Options& o, Options* options);

    using Result = BdRate::Result;
    // Butteraugli's distances, where less is better.
    static bool LowerIsBetter(const std::string& metric) { return metric.rfind("butteraugli", 0) == 0; }
    // Reads both curves and computes; failed with the failure's message.
    static Status Run(const Options& options, Result* result);

    static std::string Table(const Options& options, const Result& result);
    static std::vector<OutputFiles::File> Files(const Options& options, const Result& result);
};
