#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <cstdint>

#include "core/Status.h"
#include "lab/LabStep.h"
#include "lab/Metrics.h"
#include "lab/Rate.h"
#include "lab/ReferenceCodec.h"

// How the command line's lab modes write numbers and files.
namespace LabOutput {

// A double in its shortest form that reads back to the same value.
std::string Number(double value);
// JSON: the number, or null when it is not finite or absent.
std::string JsonNumber(double value);
std::string JsonNumber(const std::optional<double>& value);
std::string JsonString(const std::string& text);
// CSV: the number, "inf" for an infinite one, empty when absent.
std::string CsvNumber(double value);
std::string CsvNumber(const std::optional<double>& value);

// The metric keys of one comparison, as JSON members without braces:
// "identical", "mse", "max_abs_error", "changed_pixels", "psnr_db", "psnr_r_db",
// "psnr_g_db", "psnr_b_db", "psnr_y_db", "ssim_y", "ssim_rgb", then of those asked
// (Metrics::asked) "msssim_y", "ssimulacra2", "butteraugli_max", "butteraugli_3norm".
std::string JsonMetrics(const Metrics& metrics);
// The CSV columns of the metrics asked beyond today's, in that order, and a row's
// values for them.
std::vector<std::string> ExtraMetricColumns(const MetricChoice& asked);
std::vector<std::string> ExtraMetricValues(const Metrics& metrics);
// The same as table columns: their header and a row's cells.
std::string ExtraMetricHeader(const MetricChoice& asked);
std::string ExtraMetricCells(const Metrics& metrics);
// "bytes", "bpp", "coder" of the coded file, "bytes_arith" and "bpp_arith" where the
// arithmetic coder's size was asked for, "bpp_estimate", "zero_fraction" (null where
// not available).
std::string JsonRate(const Rate& rate);

// One step's JSON object: "step", "codec", "quality", its rate and its metrics.
std::string JsonStep(const LabStep& step, const Rate& rate, const Metrics& metrics);
// A reference codec's point as one JSON object: "step" ("webp:75"), "codec",
// "quality", "knob" (the codec's own, Knob(q)), its rate and its metrics.
std::string JsonReferenceStep(const ReferenceCodec& codec, std::int32_t quality, const Rate& rate,
                              const Metrics& metrics);
// What a JSON output says of the reference codecs it ran: ", \"reference_codecs\": [{"name",
// "library", "settings"}, ...]" with its leading comma, or nothing when there are none.
std::string JsonReferenceCodecs(const std::vector<const ReferenceCodec*>& codecs);
// The JSON object that names an input picture: "path", "sha256" (of the file's
// bytes, read now), "width", "height".
std::string JsonInput(const std::string& path, std::int32_t width, std::int32_t height);
// The program's version, as every JSON output ends with it.
const char* Version();

// A JSON document of measured steps on one picture: its input, the items' objects in
// an array under `key`, `after` (JsonReferenceCodecs' members, or nothing), and the
// version.
std::string JsonDocument(const std::string& input, std::int32_t width, std::int32_t height, const char* key,
                         const std::vector<std::string>& objects, const std::string& after);
// That document with one JsonStep per item (each with .step, .rate and .metrics).
template <class Items>
std::string JsonSteps(const std::string& input, std::int32_t width, std::int32_t height, const char* key,
                      const Items& items) {
    std::vector<std::string> objects;
    for (const auto& item : items) objects.push_back(JsonStep(item.step, item.rate, item.metrics));
    return JsonDocument(input, width, height, key, objects, "");
}

// For tables: "29.51 dB", "inf dB"; "0.91234"; "n/a"; "12.5 %" for 0.125.
std::string Db(double value);
std::string Fixed(const std::optional<double>& value, int decimals);
std::string Percent(double share);
// `s` padded with spaces to `width`, or followed by one space when it is as long.
std::string Pad(const std::string& s, std::size_t width);
// The columns of a step's rate and metrics in a table (--sweep's, --report's), and
// their header line: the coded file's bpp, the estimate, the compression ratio of the
// coded file; `pixels` is the picture's count, for the changed share.
std::string RateAndMetricsRow(const Rate& rate, const Metrics& metrics, std::int64_t pixels);
extern const char kRateHeader[];
// The header with the columns of the further metrics asked.
std::string RateHeader(const MetricChoice& asked);

// Prints "mozaro-cli: message" on standard error; returns 1, the exit status of a
// failure.
int Fail(const std::string& message);

// Writes `text` to `path` ("-" for standard output) through OutputFile, the writer of
// every file the runner writes: no partial file is ever left. Failed with "path: reason"
// ("standard output: reason" for "-").
Status WriteText(const std::string& path, const std::string& text);

// Progress on standard error when it is a terminal ("points 3/40, 12 s left"), else
// nothing. Finish() clears the line.
class Progress {
public:
    explicit Progress(const char* what);
    void Show(std::size_t done, std::size_t total);
    void Finish();

private:
    const char* m_what;
    bool m_terminal;
    double m_start;
};

// Runs `work`, handing it the progress callback of a lab loop (Sweep::Run's and
// Generations::Run's: it shows `what` and the count, and never cancels), then clears
// the line; returns what `work` returns.
template <class Work>
auto WithProgress(const char* what, Work work) {
    Progress progress(what);
    auto result = work([&progress](std::size_t done, std::size_t total) {
        progress.Show(done, total);
        return true;
    });
    progress.Finish();
    return result;
}

}  // namespace LabOutput
