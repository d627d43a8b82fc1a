#pragma once

#include "cli/DatasetMode.h"

// --merge SHARD.csv...: the parts of a sharded sweep as one run (DatasetMode).
class MergeMode {
public:
    using Options = DatasetMode::Options;
    using Result = DatasetMode::Result;
    static Status Parse(const CommandLine::Options& o, Options* options) { return DatasetMode::ParseMerge(o, options); }
    static Status Run(const Options& options, Result* result) { return DatasetMode::RunMerge(options, result); }
    static std::vector<OutputFiles::File> Files(const Options& options, const Result& result) {
        return DatasetMode::Files(options, result);
    }
};
