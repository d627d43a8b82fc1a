#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputFiles.h"
#include "core/Status.h"
#include "lab/Sweep.h"
#include "lab/TargetSearch.h"

// --sweep INPUT: every chosen codec at every chosen quality over one picture, its rate
// estimate and metrics per point, as a table, CSV, JSON or a rate-distortion chart.
class SweepMode {
public:
    struct Options {
        std::string input;
        Sweep::Options sweep;  // its references point into `codecs`
        std::vector<std::shared_ptr<const ReferenceCodec>> codecs;
        std::string codecsFile;  // --codecs=FILE: where cmd:NAME codecs are defined
        bool estimateChart = false;  // the chart's rate axis: the estimate, not the coded files
        // --target-bpp and --target-metric: each codec's quality nearest each target.
        std::vector<TargetSearch::Target> targets;
        OutputFiles out;
    };
    // Fills `options`; failed with the usage error's message.
    static Status Parse(const CommandLine::Options& o, Options* options);
    // --codec's LIST: comma-separated dct, wavelet, both (dct,wavelet), all (both and
    // every reference codec this build has) and reference codec names. The lab's own
    // always run first; the reference codecs in the order named, each once. Failed
    // with the reason for an unknown name or a codec this build lacks.
    static Status ParseCodecs(const std::string& list, Options* options);
    // --target-bpp=LIST (positive reals) and --target-metric=NAME:LIST (NAME one of
    // TargetSearch's metric names; the metric is then taken at every point).
    static Status ParseTargets(const CommandLine::Options& o, Options* options);

    struct Result {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<SweepPoint> points;
        std::vector<TargetSearch::Found> found;  // with targets: codec-major, as TargetSearch gives them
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
