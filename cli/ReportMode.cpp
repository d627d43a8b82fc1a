/*
 * Runs the ordinary command-line session with hooks that measure the picture after each step, then
 * writes the rows as a table or as JSON. Main drives it: Parse, Run, then Files and WriteAll. The
 * hooks fill the Result while the session runs, so it is complete only once Run has returned 0.
 */
#include "cli/ReportMode.h"

#include <memory>

#include "cli/CliSession.h"
#include "cli/LabOutput.h"
#include "core/Bitmap.h"
#include "lab/StepProbe.h"

using namespace LabOutput;

Status ReportMode::Parse(const CommandLine::Runner& runner, Options* options) {
    options->input = runner.input;
    options->output = runner.output;
    options->steps = runner.steps;
    options->file = runner.reportFile;
    if (!options->file) return {};
    return OutputFiles::Clash({options->input}, {options->output, *options->file});
}

int ReportMode::Run(const Options& options, Result* result) {
    std::unique_ptr<Bitmap> original;
    CliSession::Hooks hooks;
    hooks.loaded = [&](const PixelBuffer& pixels) {
        // Set once at loading and left alone, so each step is measured against the input picture
        // and not against the step before it.
        original = std::make_unique<Bitmap>(pixels);
        result->width = pixels.width;
        result->height = pixels.height;
    };
    hooks.copies = 1;
    hooks.runStep = [&](std::size_t, const LabStep& s, CBlockCodec* block, CWaveletCodec* wavelet,
                        const PixelBuffer& pixels) {
        Row row;
        row.step = s;
        // Only the pointer of the step's own codec is dereferenced.
        row.rate = s.codec == LabStep::Codec::Cosine ? StepProbe::RunCosine(*block, s.quality)
                                                     : StepProbe::RunWavelet(*wavelet, s.quality);
        row.metrics = Metrics::Measure(original->Pixels(), pixels);
        result->rows.push_back(row);
    };
    return CliSession::Run(options.input, options.output, options.steps, &hooks);
}

std::string ReportMode::Table(const Result& r) {
    // Widened before multiplying: 50000 by 50000 is 2,500,000,000, more than 32 signed bits hold.
    const std::int64_t pixels = std::int64_t{r.width} * r.height;
    std::string text = "step          " + std::string(kRateHeader);
    for (const Row& row : r.rows)
        text += Pad(row.step.Text(), 14) + RateAndMetricsRow(row.rate, row.metrics, pixels) + "\n";
    return text;
}

std::string ReportMode::Json(const Options& options, const Result& r) {
    // JsonSteps reads step, rate and metrics from each row by name, so Row has to keep those
    // members.
    return JsonSteps(options.input, r.width, r.height, "steps", r.rows);
}

std::vector<OutputFiles::File> ReportMode::Files(const Options& options, const Result& result) {
    // A named report replaces the table, so with "-" standard output carries the JSON alone.
    if (options.file) return {{*options.file, Json(options, result)}};
    return {{"-", Table(result)}};
}

int ReportMode::Main(const CommandLine::Runner& runner) {
    Options options;
    if (const Status parsed = Parse(runner, &options); !parsed.Ok()) return CommandLine::UsageError(parsed.Message());
    Result result;
    const int status = Run(options, &result);
    // After a failed session the rows measured so far are dropped, and its status is passed on
    // without another message.
    if (status != 0) return status;
    return OutputFiles::WriteAll(Files(options, result)) ? 0 : 1;
}
