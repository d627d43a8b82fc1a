#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputFiles.h"
#include "core/Status.h"
#include "lab/Sweep.h"

// --sweep INPUT: every chosen codec at every chosen quality over one picture, its rate
// estimate and metrics per point, as a table, CSV, JSON or a rate-distortion chart.
class SweepMode {
public:
    struct Options {
        std::string input;
        Sweep::Options sweep;
        bool estimateChart = false;  // the chart's rate axis: the estimate, not the coded files
        OutputFiles out;
    };
    // Fills `options`; failed with the usage error's message.
    static Status Parse(const CommandLine::Options& o, Options* options);

    struct Result {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<SweepPoint> points;
    };
    // Loads the picture and runs the sweep; failed with the failure's message.
    static Status Run(const Options& options, Result* result);

    static std::string Table(const Result& result);
    static std::string Csv(const Options& options, const Result& result);
    static std::string Json(const Options& options, const Result& result);
    static std::string Svg(const Options& options, const Result& result);
    // The named outputs and the table, each where it goes.
    static std::vector<OutputFiles::File> Files(const Options& options, const Result& result);
};
