/*
 * Turns the --sweep command line into options, runs the sweep over one picture and writes the
 * outcome as a table, CSV, JSON or a chart. Parse fills an Options, Run measures into a Result,
 * and the writers format that Result without measuring again, with Files handing them all to the
 * output step. The reference codecs are owned by the Options, and the sweep and two of the writers
 * reach them through plain pointers, so the Options must live until the output is written.
 * Failures come back as a Status whose text is ready to print.
 */
#include "cli/SweepMode.h"

#include <memory>

#include "adapters/codecs/ReferenceCodecs.h"
#include "cli/CsvTable.h"
#include "cli/LabInput.h"
#include "cli/LabOutput.h"
#include "cli/MetricOptions.h"
#include "core/CodecExecution.h"
#include "lab/NumberText.h"
#include "lab/SvgChart.h"

using namespace LabOutput;

// The order of the steps matters. The codecs file is stored before ParseCodecs, which hands it to
// each reference codec it makes; ParseCodecs settles whether the block codec runs before the coder
// is judged; and ParseTargets comes after the metrics are read, because it switches further
// metrics on in the same choice.
Status SweepMode::Parse(const CommandLine::Options& o, Options* options) {
    if (o.positional.size() != 1) return Status::Error("--sweep needs one INPUT picture");
    Sweep::Options& sweep = options->sweep;
    // An absent --codec means both. One given without a value does not fall back to that: it
    // reaches ParseCodecs as an empty list, which is refused.
    const std::string codec = o.Has("codec") ? o.Value("codec").value_or("") : "both";
    options->codecsFile = o.Has("codecs") ? o.Value("codecs").value_or("") : "";
    if (const Status codecs = ParseCodecs(codec, options); !codecs.Ok()) return codecs;
    const std::string list = o.Has("qualities") ? o.Value("qualities").value_or("") : "1-100";
    if (!Sweep::ParseQualities(list, &sweep.qualities))
        return Status::Error("bad --qualities '" + list + "' (like 1-100, 10,20,50 or 5-95/5, each 1..100)");
    const std::string coder = o.Has("coder") ? o.Value("coder").value_or("") : "huffman";
    if (coder != "huffman" && coder != "arith" && coder != "all")
        return Status::Error("--coder must be huffman, arith or all");
    // Arithmetic coding is measured for the block codec only. With --codec=wavelet --coder=arith
    // this stays false without an error, and the CSV then has no arithmetic columns.
    sweep.arith = coder != "huffman" && sweep.dct;
    const std::string rate = o.Has("rate") ? o.Value("rate").value_or("") : "coded";
    if (rate != "coded" && rate != "estimate") return Status::Error("--rate must be coded or estimate");
    // Only the chart depends on this; the CSV carries both the coded size and the estimate
    // whichever is chosen.
    options->estimateChart = rate == "estimate";
    if (const Status m = MetricOptions::Read(o.Has("metrics"), o.Value("metrics"), &sweep.metrics); !m.Ok()) return m;
    if (const Status t = ParseTargets(o, options); !t.Ok()) return t;
    // Three points per metrics pass: a quarter less SSIM work for two more result
    // copies, within the sweep's memory bound of 40 bytes per pixel.
    sweep.pointsPerPass = 3;
    options->input = o.positional[0];
    return options->out.ReadChart(o);
}

namespace {

// "bpp=0.5", "psnr=35": how a target is named in every output.
std::string TargetText(const TargetSearch::Target& t) {
    return std::string(TargetSearch::Name(t.measure)) + "=" + LabOutput::Number(t.value);
}

}  // namespace

Status SweepMode::ParseTargets(const CommandLine::Options& o, Options* options) {
    if (o.Has("target-bpp")) {
        const std::string list = o.Value("target-bpp").value_or("");
        if (!TargetSearch::ParseValues(TargetSearch::Measure::Bpp, list, &options->targets))
            return Status::Error("bad --target-bpp '" + list + "' (positive bits per pixel, like 0.5 or 0.25,1,2)");
    }
    if (o.Has("target-metric")) {
        const std::string text = o.Value("target-metric").value_or("");
        const std::size_t colon = text.find(':');
        // For "psnr:35" the colon is at 4, which gives the name "psnr" and the list "35". Text
        // without a colon becomes no measure at all.
        const std::optional<TargetSearch::Measure> measure =
            colon == std::string::npos ? std::nullopt : TargetSearch::Parse(text.substr(0, colon));
        // The tests must stay in this order: the values are parsed only once a measure is known,
        // which also means a colon was found, so colon + 1 is a real position. Bits per pixel is
        // refused here because it has its own option, --target-bpp.
        if (!measure || *measure == TargetSearch::Measure::Bpp ||
            !TargetSearch::ParseValues(*measure, text.substr(colon + 1), &options->targets))
            return Status::Error("bad --target-metric '" + text +
                                 "' (NAME:LIST, NAME psnr, psnr_y, ssim, msssim or ssimulacra2, like psnr:35)");
        // The metric searched for is taken at every point.
        if (*measure == TargetSearch::Measure::MsssimY) options->sweep.metrics.msssim = true;
        if (*measure == TargetSearch::Measure::Ssimulacra2) options->sweep.metrics.ssimulacra2 = true;
    }
    return {};
}

// Works in two passes: the first splits the list and collects names, the second builds the
// reference codecs. Earlier choices are cleared first, so a second call replaces them. After a
// failure the options may be partly filled and should not be used.
Status SweepMode::ParseCodecs(const std::string& list, Options* options) {
    Sweep::Options& sweep = options->sweep;
    sweep.dct = false;
    sweep.wavelet = false;
    options->codecs.clear();
    std::vector<std::string> names;
    std::size_t start = 0;
    // Each turn takes the piece up to the next comma, and the last piece runs to the end. An empty
    // piece is refused wherever it stands, so "dct,,wavelet" and "dct," both fail.
    while (true) {
        const std::size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (name == "dct" || name == "both" || name == "all") sweep.dct = true;
        if (name == "wavelet" || name == "both" || name == "all") sweep.wavelet = true;
        if (name == "all") {
            // The names are added at the place where "all" stands, so a codec named before it
            // keeps its earlier position and the repeat is dropped below.
            for (const std::string& n : ReferenceCodecs::AvailableNames()) names.push_back(n);
        } else if (name.empty()) {
            return Status::Error("--codec needs names: dct, wavelet, both, all or a reference codec");
        } else if (name != "dct" && name != "wavelet" && name != "both") {
            names.push_back(name);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    for (const std::string& name : names) {
        bool seen = false;
        // Duplicates are found by comparing with the codecs already built, so a repeated name is
        // not built twice and the first mention decides the order.
        for (const auto& c : options->codecs) seen = seen || c->Name() == name;
        if (seen) continue;
        std::string why;
        std::unique_ptr<ReferenceCodec> made = ReferenceCodecs::Make(name, &why, options->codecsFile);
        if (!made) return Status::Error("--codec: " + why);
        options->codecs.push_back(std::move(made));
    }
    sweep.references.clear();
    // These pointers do not own the codecs. A copy of the Options shares the same codecs, so the
    // copied pointers stay valid as long as either copy lives.
    for (const auto& c : options->codecs) sweep.references.push_back(c.get());
    return {};
}

Status SweepMode::Run(const Options& options, Result* result) {
    const Sweep::Options& sweep = options.sweep;
    std::unique_ptr<Bitmap> loaded;
    // A sweep keeps a working copy of the picture, the copies of the results waiting
    // for their metrics pass and, for the block codec, its forward sums beside the
    // codec; with reference codecs also a decoded picture per quality at work at once
    // (one per thread; their libraries' own memory is theirs to weigh).
    const int referenceCopies = sweep.references.empty() ? 0 : CodecExecution::ThreadsFromEnvironment();
    // The memory question covers everything the sweep will hold, before the picture is accepted.
    // With 3 points per pass and a reference codec on 8 threads, copies is 3 + 8 = 11; without
    // reference codecs it is 3.
    Status read = LabInput::Load(options.input,
                                 {.block = sweep.dct,
                                  .wavelet = sweep.wavelet,
                                  .copies = sweep.pointsPerPass + referenceCopies,
                                  .blockSums = sweep.dct},
                                 &loaded);
    if (!read.Ok()) return read;
    const PixelBuffer& picture = loaded->Pixels();
    result->width = picture.width;
    result->height = picture.height;
    // Only SweepFailure becomes a Status, with the input's name in front; other exceptions pass
    // through. The result may already hold the picture's size and some points by then, so a caller
    // should not use it after a failure.
    try {
        WithProgress("sweep: points", [&](const Sweep::Progress& progress) {
            return Sweep::Run(picture, sweep, &result->points, progress);
        });
        // The search is a separate run over the picture with the same sweep options; it is not
        // given the points measured above.
        if (!options.targets.empty())
            result->found = WithProgress("sweep: targets", [&](const Sweep::Progress&) {
                return TargetSearch::Run(picture, sweep, options.targets);
            });
    } catch (const SweepFailure& failure) {
        return Status::Error(options.input + ": " + failure.what());
    }
    return {};
}

std::string SweepMode::Table(const Result& r) {
    // The table gets no Options, so its metric columns follow what the first point was asked for.
    // Without points the default choice decides the header.
    const MetricChoice asked = r.points.empty() ? MetricChoice{} : r.points[0].metrics.asked;
    // The column widths are written into this text: "codec" fills 9 characters and "quality" 8,
    // matching the Pad calls below. Change both together.
    std::string t = "codec    quality " + RateHeader(asked);
    // Widened before multiplying: 50000 x 50000 is 2,500,000,000, more than 32 signed bits hold.
    const std::int64_t pixels = std::int64_t{r.width} * r.height;
    for (const SweepPoint& p : r.points)
        t += Pad(p.CodecName(), 9) + Pad(std::to_string(p.step.quality), 8) +
             RateAndMetricsRow(p.rate, p.metrics, pixels) + "\n";
    if (r.found.empty()) return t;
    t += "\nnearest to each target:\ntarget          codec    quality " + RateHeader(asked);
    for (const TargetSearch::Found& f : r.found)
        t += Pad(TargetText(f.target), 16) + Pad(f.point.CodecName(), 9) + Pad(std::to_string(f.point.step.quality), 8) +
             RateAndMetricsRow(f.point.rate, f.point.metrics, pixels) + "\n";
    return t;
}

// The header and the rows are built separately and must agree column for column, so a column added
// under a condition in one needs the same condition and place in the other.
std::string SweepMode::Csv(const Options& options, const Result& r) {
    const bool arith = options.sweep.arith;
    std::vector<std::string> header = {"codec", "quality", "bytes", "bpp"};
    if (arith) header.insert(header.end(), {"bytes_arith", "bpp_arith"});
    header.insert(header.end(), {"bpp_estimate", "zero_fraction", "psnr_db", "psnr_y_db", "ssim_y", "ssim_rgb"});
    for (const std::string& c : ExtraMetricColumns(options.sweep.metrics)) header.push_back(c);
    // With targets a last column names the target of each row found for one (empty for
    // the sweep's own rows); --bdrate reads only the rows without.
    const bool targets = !options.targets.empty();
    if (targets) header.push_back("target");
    CsvTable csv(header);
    // A size that was not measured gives empty cells, not zeros, and still two of them, so the
    // later columns stay in line.
    const auto size = [](const CodedSize& s) {
        return std::vector<std::string>{s.available ? std::to_string(s.bytes) : "", s.available ? CsvNumber(s.bpp) : ""};
    };
    const auto add = [&](const SweepPoint& p, const std::string& target) {
        std::vector<std::string> row = {p.CodecName(), std::to_string(p.step.quality)};
        for (const std::string& v : size(p.rate.coded)) row.push_back(v);
        if (arith)
            for (const std::string& v : size(p.rate.arith)) row.push_back(v);
        row.insert(row.end(), {p.rate.available ? CsvNumber(p.rate.bpp) : "",
                               p.rate.available ? CsvNumber(p.rate.zeroFraction) : "", CsvNumber(p.metrics.psnr),
                               CsvNumber(p.metrics.psnrY), CsvNumber(p.metrics.ssimY), CsvNumber(p.metrics.ssimRgb)});
        // These follow the metrics each point was asked for, while the header follows the options,
        // so the two agree only when the points come from a run with these same options.
        for (const std::string& v : ExtraMetricValues(p.metrics)) row.push_back(v);
        if (targets) row.push_back(target);
        csv.Add(row);
    };
    for (const SweepPoint& p : r.points) add(p, "");
    for (const TargetSearch::Found& f : r.found) add(f.point, TargetText(f.target));
    return csv.Text();
}

namespace {

// Null for the lab's own two codecs as well as for a name not in the sweep; callers must allow for
// both.
const ReferenceCodec* CodecNamed(const Sweep::Options& sweep, const std::string& name) {
    for (const ReferenceCodec* c : sweep.references)
        if (c->Name() == name) return c;
    return nullptr;
}

}  // namespace

std::string SweepMode::Json(const Options& options, const Result& r) {
    const auto object = [&](const SweepPoint& p) {
        const ReferenceCodec* codec = p.reference.empty() ? nullptr : CodecNamed(options.sweep, p.reference);
        return codec ? JsonReferenceStep(*codec, p.step.quality, p.rate, p.metrics) : JsonStep(p.step, p.rate, p.metrics);
    };
    std::vector<std::string> objects;
    for (const SweepPoint& p : r.points) objects.push_back(object(p));
    std::string after;
    // Decided by the targets asked for, not by those found, so the "targets" array is present,
    // though empty, when a search found nothing.
    if (!options.targets.empty()) {
        after = ", \"targets\": [";
        for (std::size_t i = 0; i < r.found.size(); ++i) {
            const TargetSearch::Found& f = r.found[i];
            after += std::string(i ? ",\n  " : "\n  ") + "{\"target\": " + JsonString(TargetSearch::Name(f.target.measure)) +
                     ", \"value\": " + JsonNumber(f.target.value) + ", \"reached\": " + JsonNumber(f.reached) +
                     ", \"qualities_tried\": " + std::to_string(f.points) + ", \"point\": " + object(f.point) + "}";
        }
        after += "\n]";
    }
    // The text in after begins with its own comma, since it continues the document behind the
    // points.
    return JsonDocument(options.input, r.width, r.height, "points", objects,
                        after + JsonReferenceCodecs(options.sweep.references));
}

std::string SweepMode::Svg(const Options& options, const Result& r) {
    const bool estimate = options.estimateChart;
    SvgChart chart("Rate and distortion: " + options.input,
                   estimate ? "rate estimate (bits per pixel)" : "coded file (bits per pixel)", "PSNR (dB)");
    // A series per codec: the lab's two, then each reference codec as named.
    std::vector<std::string> codecs = {"dct", "wavelet"};
    for (const ReferenceCodec* c : options.sweep.references) codecs.push_back(c->Name());
    for (const std::string& c : codecs) {
        SvgChart::Series series;
        const ReferenceCodec* reference = CodecNamed(options.sweep, c);
        // The reference is null for dct and wavelet, and only the last branch reads it. The names
        // reaching that branch were taken from the sweep's references, so the lookup finds them.
        series.name = c == "dct"       ? "dct (8 x 8 blocks)"
                      : c == "wavelet" ? "wavelet (4 levels)"
                                       : c + " (" + reference->Library() + ")";
        for (const SweepPoint& p : r.points) {
            // Points lacking the rate on the chosen axis are left out, and a codec left with no
            // points gets no series. That is how a lab codec that was not chosen stays off the
            // chart.
            if (p.CodecName() != c) continue;
            if (estimate && p.rate.available) series.points.emplace_back(p.rate.bpp, p.metrics.psnr);
            if (!estimate && p.rate.coded.available) series.points.emplace_back(p.rate.coded.bpp, p.metrics.psnr);
        }
        if (!series.points.empty()) chart.Add(series);
    }
    // Each codec's point nearest each target, ringed and named.
    for (const TargetSearch::Found& f : r.found) {
        const SweepPoint& p = f.point;
        const CodedSize& coded = p.rate.coded;
        if (estimate ? !p.rate.available : !coded.available) continue;
        // The height is PSNR even when the target was another measure, so that the ring lies on
        // the codec's curve.
        chart.Add(SvgChart::Mark{estimate ? p.rate.bpp : coded.bpp, p.metrics.psnr,
                                 p.Text() + " (" + TargetText(f.target) + ")"});
    }
    return chart.Render();
}

std::vector<OutputFiles::File> SweepMode::Files(const Options& options, const Result& result) {
    // The forms are passed as functions, so a form's text is built only when its function is
    // called. They hold references to both arguments, which must still be alive at that moment.
    return options.out.Forms([&] { return Csv(options, result); }, [&] { return Json(options, result); },
                             [&] { return Svg(options, result); }, [&] { return Table(result); });
}
