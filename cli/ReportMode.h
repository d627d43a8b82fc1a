#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputFiles.h"
#include "core/Status.h"
#include "lab/LabStep.h"
#include "lab/Metrics.h"
#include "lab/Rate.h"

// The runner's --report: the ordinary session, plus after each step its metrics
// against the picture as loaded and its rate estimate, as a table on standard output
// or JSON into --report=FILE ("-" for standard output).
class ReportMode {
public:
    struct Options {
        std::string input;
        std::string output;
        std::vector<LabStep> steps;
        std::optional<std::string> file;
        MetricChoice metrics;
    };
    // Fills `options`; failed with the usage error's message.
    static Status Parse(const CommandLine::Runner& runner, Options* options);

    struct Row {
        LabStep step;
        Rate rate;
        Metrics metrics;
    };
    struct Result {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<Row> rows;
    };
    // Runs the session, measuring each step; the session's exit status (its failure
    // printed already).
    static int Run(const Options& options, Result* result);

    static std::string Table(const Result& result);
    static std::string Json(const Options& options, const Result& result);
    static std::vector<OutputFiles::File> Files(const Options& options, const Result& result);

    // Parse, run and write; the process exit status.
    static int Main(const CommandLine::Runner& runner);
};
