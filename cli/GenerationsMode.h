#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputFiles.h"
#include "core/Status.h"
#include "lab/Generations.h"
#include "lab/LabStep.h"

// --generations INPUT STEP: the step applied again and again, each generation measured
// against the original, as a table, CSV, JSON or a chart.
class GenerationsMode {
public:
    struct Options {
        std::string input;
        LabStep step;
        int count = 50;
        MetricChoice metrics;
        OutputFiles out;
    };
    // Fills `options`; failed with the usage error's message.
    static Status Parse(const CommandLine::Options& o, Options* options);

    struct Result {
        std::int32_t width = 0;
        std::int32_t height = 0;
        Generations::Result generations;
    };
    // Loads the picture and runs the generations; failed with the failure's message.
    static Status Run(const Options& options, Result* result);

    static std::string Table(const Result& result);
    static std::string Csv(const Result& result);
    static std::string Json(const Options& options, const Result& result);
    static std::string Svg(const Options& options, const Result& result);
    // The named outputs and the table, each where it goes.
    static std::vector<OutputFiles::File> Files(const Options& options, const Result& result);
};
