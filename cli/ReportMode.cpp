/*
 * Runs the command line's steps through a CliSession and reports the rate and metrics of each one.
 * Run hooks into the session: one hook keeps the loaded picture as the reference, the other adds a
 * row per step. Main parses first, and formats and writes the report only after a run with status
 * 0, as a table on standard output or as JSON in the named file.
 */
#include "cli/ReportMode.h"

#include <memory>

#include "cli/CliSession.h"
#include "cli/LabOutput.h"
#include "cli/MetricOptions.h"
#include "core/Bitmap.h"
#include "lab/StepProbe.h"

using namespace LabOutput;

Status ReportMode::Parse(const CommandLine::Runner& runner, Options* options) {
    options->input = runner.input;
    options->output = runner.output;
    options->steps = runner.steps;
    options->file = runner.reportFile;
    if (const Status m = MetricOptions::Read(runner.metrics.has_value(), runner.metrics, &options->metrics); !m.Ok())
        return m;
    if (!options->file) return {};
    // The runner's own output is checked as well, so the report cannot replace the picture just
    // written.
    return OutputFiles::Clash({options->input}, {options->output, *options->file});
}

int ReportMode::Run(const Options& options, Result* result) {
    std::unique_ptr<Bitmap> original;
    std::string metricFailure;  // an adapter's metric that could not be taken
    CliSession::Hooks hooks;
    hooks.loaded = [&](const PixelBuffer& pixels) {
        // runStep dereferences this reference, so the session has to call `loaded` before the
        // first step.
        original = std::make_unique<Bitmap>(pixels);
        result->width = pixels.width;
        result->height = pixels.height;
    };
    hooks.copies = 1;
    hooks.runStep = [&](std::size_t, const LabStep& s, CBlockCodec* block, CWaveletCodec* wavelet,
                        const PixelBuffer& pixels) {
        Row row;
        row.step = s;
        // The step's codec decides which pointer is used: `block` for a cosine step, `wavelet`
        // otherwise, so the matching one must be set.
        row.rate = s.codec == LabStep::Codec::Cosine ? StepProbe::RunCosine(*block, s.quality)
                                                     : StepProbe::RunWavelet(*wavelet, s.quality);
        try {
            // Measured after the probe and against the picture as loaded, not against the step
            // before, so a row shows the loss of all steps so far.
            row.metrics = Metrics::Measure(original->Pixels(), pixels, 0, options.metrics);
        } catch (const MetricFailure& failure) {
            // Caught here so that the exception does not cut the session short; the later steps
            // still run, and the first message is the one kept.
            if (metricFailure.empty()) metricFailure = failure.what();
        }
        result->rows.push_back(row);
    };
    const int status = CliSession::Run(options.input, options.output, options.steps, &hooks);
    // A failure of the session itself takes precedence; a failed metric alone still turns the
    // status into 1, so Main writes no report with incomplete rows.
    if (status == 0 && !metricFailure.empty()) return LabOutput::Fail(options.input + ": " + metricFailure);
    return status;
}

std::string ReportMode::Table(const Result& r) {
    // Widened before multiplying: 50000 by 50000 is 2500000000, more than 32 signed bits hold.
    const std::int64_t pixels = std::int64_t{r.width} * r.height;
    // All rows are measured with the same choice, so the first one speaks for the header; with no
    // rows the default choice gives the plain header. The title takes 14 characters, like the
    // padded step below.
    std::string text = "step          " + RateHeader(r.rows.empty() ? MetricChoice{} : r.rows[0].metrics.asked);
    for (const Row& row : r.rows)
        text += Pad(row.step.Text(), 14) + RateAndMetricsRow(row.rate, row.metrics, pixels) + "\n";
    return text;
}

std::string ReportMode::Json(const Options& options, const Result& r) {
    return JsonSteps(options.input, r.width, r.height, "steps", r.rows);
}

std::vector<OutputFiles::File> ReportMode::Files(const Options& options, const Result& result) {
    if (options.file) return {{*options.file, Json(options, result)}};
    return {{"-", Table(result)}};
}

int ReportMode::Main(const CommandLine::Runner& runner) {
    Options options;
    if (const Status parsed = Parse(runner, &options); !parsed.Ok()) return CommandLine::UsageError(parsed.Message());
    Result result;
    const int status = Run(options, &result);
    if (status != 0) return status;
    return OutputFiles::WriteAll(Files(options, result)) ? 0 : 1;
}
