/*
 * Applies one lossy step to a picture repeatedly and reports how each generation compares with the
 * original. Parsing fills the options, the run loads the picture and stores its size and the
 * measured points in the result, and the table, CSV, JSON and chart are all rendered from that
 * result without measuring again. The extra metric columns of the table and the CSV follow the
 * choice recorded in the first point, so these two need no options.
 */
#include "cli/GenerationsMode.h"

#include <memory>
#include <optional>

#include "cli/CsvTable.h"
#include "cli/LabInput.h"
#include "cli/LabOutput.h"
#include "cli/MetricOptions.h"
#include "lab/NumberText.h"
#include "lab/SvgChart.h"

using namespace LabOutput;

Status GenerationsMode::Parse(const CommandLine::Options& o, Options* options) {
    if (o.positional.size() != 2) return Status::Error("--generations needs an INPUT picture and one STEP");
    const std::optional<LabStep> parsed = LabStep::Parse(o.positional[1]);
    if (!parsed) return Status::Error("bad step '" + o.positional[1] + "' (expected dct:Q or wavelet:Q)");
    if (o.Has("count")) {
        const std::string c = o.Value("count").value_or("");
        long long v = 0;
        // The range is checked while the value is still a long long, so the later cast to int
        // cannot lose anything. An empty value is refused too, since v starts at 0, below the
        // minimum.
        if (!NumberText::ParseInteger(c, &v) || v < 1 || v > 100000)
            return Status::Error("--count must be a whole number from 1 to 100000");
        options->count = static_cast<int>(v);
    }
    if (const Status m = MetricOptions::Read(o.Has("metrics"), o.Value("metrics"), &options->metrics); !m.Ok())
        return m;
    options->input = o.positional[0];
    options->step = *parsed;
    // The chart and output flags are read last, and their status becomes the result of the whole
    // parse.
    return options->out.ReadChart(o);
}

Status GenerationsMode::Run(const Options& options, Result* result) {
    std::unique_ptr<Bitmap> loaded;
    // Generations builds both codecs over a working copy and keeps the previous
    // generation's pixels too.
    if (Status read = LabInput::Load(options.input, {.block = true, .wavelet = true, .copies = 2}, &loaded); !read.Ok())
        return read;
    // This refers to pixels owned by `loaded`, which is freed when Run returns. The size is
    // therefore copied into the result, where the JSON needs it later.
    const PixelBuffer& picture = loaded->Pixels();
    result->width = picture.width;
    result->height = picture.height;
    // The callback hands its progress reporter down to the run, and the run's result comes back
    // through WithProgress.
    result->generations = WithProgress("generations:", [&](const Generations::Progress& progress) {
        return Generations::Run(picture, options.step, options.count, progress, 0, options.metrics);
    });
    return {};
}

std::string GenerationsMode::Table(const Result& r) {
    const Generations::Result& g = r.generations;
    // With no points there is nothing to read the choice from, so a default one stands in and the
    // header is still written.
    const MetricChoice asked = g.points.empty() ? MetricChoice{} : g.points[0].metrics.asked;
    std::string t = "generation  PSNR       PSNR-Y     SSIM-Y   SSIM-RGB changed since previous" +
                    ExtraMetricHeader(asked) + "\n";
    // The pad widths match the header text: "generation" and two spaces make 12, "changed since
    // previous" is 22 characters. The changed count is padded only when extra metric cells follow
    // it, so otherwise a row ends right after the number.
    for (const GenerationPoint& p : g.points)
        t += Pad(std::to_string(p.generation), 12) + Pad(Db(p.metrics.psnr), 11) + Pad(Db(p.metrics.psnrY), 11) +
             Pad(Fixed(p.metrics.ssimY, 5), 9) + Pad(Fixed(p.metrics.ssimRgb, 5), 9) +
             (asked.Any() ? Pad(std::to_string(p.changedPixels), 22) + ExtraMetricCells(p.metrics)
                          : std::to_string(p.changedPixels)) +
             "\n";
    t += "fixed point: " + (g.fixedPoint ? "generation " + std::to_string(*g.fixedPoint) : std::string("none")) + "\n";
    return t;
}

std::string GenerationsMode::Csv(const Result& r) {
    const auto& points = r.generations.points;
    // The order here must match the order of the cells in each row below, and the extra columns
    // come last in both.
    std::vector<std::string> header = {"generation", "changed_since_previous", "mse", "psnr_db", "psnr_y_db",
                                       "ssim_y", "ssim_rgb"};
    for (const std::string& c : ExtraMetricColumns(points.empty() ? MetricChoice{} : points[0].metrics.asked))
        header.push_back(c);
    CsvTable csv(header);
    for (const GenerationPoint& g : points) {
        std::vector<std::string> row = {std::to_string(g.generation), std::to_string(g.changedPixels),
                                        CsvNumber(g.metrics.mse),     CsvNumber(g.metrics.psnr),
                                        CsvNumber(g.metrics.psnrY),   CsvNumber(g.metrics.ssimY),
                                        CsvNumber(g.metrics.ssimRgb)};
        for (const std::string& v : ExtraMetricValues(g.metrics)) row.push_back(v);
        csv.Add(row);
    }
    return csv.Text();
}

std::string GenerationsMode::Json(const Options& options, const Result& r) {
    const Generations::Result& g = r.generations;
    // "count" is the number of generations asked for, taken from the options, not the length of
    // the array. Without a fixed point the field is a bare null, not a string.
    std::string json =
        "{\"input\": " + JsonInput(options.input, r.width, r.height) +
        ", \"step\": " + JsonString(options.step.Text()) + ", \"count\": " + std::to_string(options.count) +
        ", \"fixed_point\": " + (g.fixedPoint ? std::to_string(*g.fixedPoint) : "null") + ", \"generations\": [";
    for (std::size_t i = 0; i < g.points.size(); ++i) {
        const GenerationPoint& p = g.points[i];
        // The separator goes before each point, a comma only from the second on, so the array has
        // no trailing comma. The std::string wrapper is needed because two character literals
        // cannot be joined with +.
        json += std::string(i ? ",\n  " : "\n  ") + "{\"generation\": " + std::to_string(p.generation) +
                ", \"changed_since_previous\": " + std::to_string(p.changedPixels) + ", " + JsonMetrics(p.metrics) +
                "}";
    }
    json += "\n], \"version\": " + JsonString(Version()) + "}\n";
    return json;
}

std::string GenerationsMode::Svg(const Options& options, const Result& r) {
    const std::string step = options.step.Text();
    SvgChart chart("Generations of " + step + ": " + options.input, "generation", "PSNR against the original (dB)");
    SvgChart::Series series;
    series.name = step;
    // Only the PSNR is drawn, against the generation number; the other metrics appear in the text
    // forms.
    for (const GenerationPoint& g : r.generations.points) series.points.emplace_back(g.generation, g.metrics.psnr);
    chart.Add(series);
    return chart.Render();
}

std::vector<OutputFiles::File> GenerationsMode::Files(const Options& options, const Result& result) {
    // Each form is passed as a function that builds it, not as finished text. The functions
    // capture by reference, so they are valid only while `options` and `result` are.
    return options.out.Forms([&] { return Csv(result); }, [&] { return Json(options, result); },
                             [&] { return Svg(options, result); }, [&] { return Table(result); });
}
