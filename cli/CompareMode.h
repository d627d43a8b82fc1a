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
#include "lab/DiffPicture.h"
#include "lab/MetricChoice.h"
#include "lab/Metrics.h"

// --compare A B: the metrics of two pictures of one size, as a table or JSON, and
// optionally a picture of where they differ.
class CompareMode {
public:
    struct Options {
        std::string a;
        std::string b;
        std::optional<std::string> json;  // "-" for standard output
        std::optional<std::string> diff;
        DiffPicture::Mode diffMode = DiffPicture::Mode::Abs;
        // A metric's map in false colour (lab/HeatMap) instead of diffMode's picture.
        enum class Heat { None, Butteraugli, Ssimulacra2 };
        Heat heat = Heat::None;
        double gain = 0.0;
        MetricChoice metrics;
    };
    // Fills `options`; failed with the usage error's message.
    static Status Parse(const CommandLine::Options& o, Options* options);

    struct Result {
        std::int32_t width = 0;
        std::int32_t height = 0;
        Metrics metrics;
        std::unique_ptr<Bitmap> diff;  // when asked for
    };
    // Loads both pictures and measures them; failed with the failure's message.
    static Status Run(const Options& options, Result* result);
    // The false-colour map of `heat` for a and b into `out`; failed with the reason.
    static Status HeatMapOf(const PixelBuffer& a, const PixelBuffer& b, Options::Heat heat, const PixelBuffer& out);

    static std::string Table(const Options& options, const Result& result);
    static std::string Json(const Options& options, const Result& result);
    // The difference picture, the JSON and the table, each where it goes.
    static std::vector<OutputFiles::File> Files(const Options& options, const Result& result);
};
