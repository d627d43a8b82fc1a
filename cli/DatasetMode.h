#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputFiles.h"
#include "cli/SweepMode.h"
#include "core/Status.h"
#include "lab/dataset/DatasetSummary.h"
#include "lab/dataset/DatasetTable.h"
#include "lab/dataset/PictureSet.h"
#include "lab/dataset/Shard.h"

// --sweep over a set of pictures (files and folders), and --merge of the CSV files of
// its shards: the points of every picture as one table (the single sweep's columns
// behind "picture" and "sha256"), the summary across pictures, the page. Every output
// is made from the table alone, as its CSV holds it, so that a merge of shards gives
// the same bytes as the run over the whole set.
class DatasetMode {
public:
    // True when --sweep's arguments ask for a set: more than one input, a folder, or
    // one of the set's own flags.
    static bool Wanted(const CommandLine::Options& o);

    struct Options {
        bool merge = false;
        std::vector<std::string> inputs;  // pictures and folders; the CSV files of a merge
        SweepMode::Options sweep;         // the single sweep's options (its input unused)
        std::optional<std::string> csv;
        std::optional<std::string> json;
        std::optional<std::string> summary;  // "-": the table on standard output
        std::optional<std::string> html;
        std::string anchor;
        std::optional<std::string> cache;
        Shard shard;
        int jobs = 0;  // 0: as many as there are threads and memory for
        std::string commandLine;
    };
    static Status Parse(const CommandLine::Options& o, Options* options);
    static Status ParseMerge(const CommandLine::Options& o, Options* options);

    struct Result {
        DatasetTable table;
        DatasetSummary::Result summary;
        std::vector<PictureSet::Entry> pictures;  // those measured (none in a merge)
        std::vector<std::string> notes;
        std::size_t computed = 0;                       // points measured now (the rest came from the cache)
        std::map<std::string, std::string> thumbnails;  // by SHA-256, for --html
        // The reference codecs of the table, for their library, settings and knobs: the
        // sweep's own, or those a merge made by the names in its parts.
        std::vector<const ReferenceCodec*> references;
        std::vector<std::shared_ptr<const ReferenceCodec>> madeCodecs;
    };
    // Collects and measures the pictures (or reads the shards); failed with the
    // failure's message.
    static Status Run(const Options& options, Result* result);
    static Status RunMerge(const Options& options, Result* result);

    // The table's JSON: the pictures, then every point with its columns (numbers as
    // numbers, missing and infinite ones null; a reference codec's point also its
    // knob), the reference codecs' library and settings, and the version.
    static std::string Json(const DatasetTable& table, const std::vector<const ReferenceCodec*>& references);
    // The page of --html (DatasetPage) with this build's manifest.
    static std::string Html(const Options& options, const Result& result);
    static std::vector<OutputFiles::File> Files(const Options& options, const Result& result);
};
