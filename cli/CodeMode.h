#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputFiles.h"
#include "core/Bitmap.h"
#include "core/Status.h"
#include "lab/LabStep.h"
#include "lab/Metrics.h"
#include "lab/Rate.h"
#include "lab/ReferenceCodec.h"

// --code INPUT OUTPUT.bmp CODEC:Q [--keep=FILE]: one codec's round trip through its
// real file. CODEC is a reference codec's name (webp:75) or one of the lab's own
// (dct:Q, wavelet:Q, whose file is the .mzc that --encode writes); OUTPUT is the
// decoded picture, --keep=FILE the coded file. Prints the report's numbers for the
// one step (bytes, bpp and metrics: a table as --report prints, or --json/--csv).
class CodeMode {
public:
    struct Options {
        std::string input;
        std::string output;
        std::optional<std::string> keep;
        std::string text;                                 // "webp:75", as given with Q as read
        std::optional<LabStep> step;                      // one of the lab's own codecs
        std::shared_ptr<const ReferenceCodec> reference;  // else this
        std::int32_t quality = 0;
        MetricChoice metrics;
        OutputFiles out;  // csv and json
    };
    // Fills `options`; failed with the usage error's message, also for a codec that
    // is unknown or that this build lacks (with the reason).
    static Status Parse(const CommandLine::Options& o, Options* options);

    struct Result {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<std::uint8_t> file;
        std::unique_ptr<Bitmap> decoded;
        Rate rate;
        Metrics metrics;
    };
    static Status Run(const Options& options, Result* result);

    static std::string Table(const Options& options, const Result& result);
    static std::string Csv(const Options& options, const Result& result);
    static std::string Json(const Options& options, const Result& result);
    // The decoded picture, the kept file, the named forms and the table.
    static std::vector<OutputFiles::File> Files(const Options& options, const Result& result);
};
