/*
 * Checks the options of a BD-rate run, carries out the comparison and prepares what is to be
 * written. An empty options.anchor means two curves, A and B; a filled one means every codec
 * against the anchor, which is left to BdRateAnchor. Parse comes first, then Run, and Table and
 * Files go last, since they branch on the same field and read the part of Result, `pair` or
 * `anchored`, that Run filled for it.
 */
#include "cli/BdRateMode.h"

#include <cstdio>

#include "adapters/codecs/ReferenceCodecs.h"
#include "cli/CurveFile.h"

const std::vector<std::string>& BdRateMode::Metrics() {
    // Without --metric this order is also the order of the columns in the anchor table.
    static const std::vector<std::string> metrics = {"psnr_db",     "ssim_y",          "msssim_y",
                                                     "ssimulacra2", "butteraugli_max", "butteraugli_3norm"};
    return metrics;
}

Status BdRateMode::Parse(const CommandLine::Options& o, Options* options) {
    const bool anchored = o.Has("anchor");
    if (anchored) {
        options->anchor = o.Value("anchor").value_or("");
        // An empty name has to stop here: the later methods would take it for a comparison of two
        // files.
        if (options->anchor.empty()) return Status::Error("--anchor needs a codec: --anchor=CODEC");
        if (o.positional.empty()) return Status::Error("--bdrate --anchor needs one or more CSV files");
        if (o.Has("codec")) return Status::Error("--codec picks two curves; with --anchor every codec is compared");
        // A bare --csv or --json counts as "-", the name under which Files also puts the text
        // table.
        if (o.Has("csv")) options->csv = o.Value("csv").value_or("-");
        if (o.Has("json")) options->json = o.Value("json").value_or("-");
    } else {
        if (o.positional.size() != 2) return Status::Error("--bdrate needs two CSV files, A and B");
        if (o.Has("csv") || o.Has("json")) return Status::Error("--csv and --json go with --anchor");
    }
    // Without the option, the metric already in `options` stays and goes through the same check.
    if (o.Has("metric")) options->metric = o.Value("metric").value_or("");
    const std::string& m = options->metric;
    bool known = false;
    for (const std::string& metric : Metrics()) known = known || m == metric;
    if (!known)
        return Status::Error(
            "--metric must be psnr_db, ssim_y, msssim_y, ssimulacra2, butteraugli_max or butteraugli_3norm");
    // Only the anchor comparison uses this list; the comparison of two curves uses options->metric
    // alone.
    options->metrics = o.Has("metric") ? std::vector<std::string>{m} : Metrics();
    const std::string rate = o.Has("rate") ? o.Value("rate").value_or("") : "coded";
    if (rate != "coded" && rate != "estimate") return Status::Error("--rate must be coded or estimate");
    // From here on `rate` holds the CSV column's name, which is also what the output shows, not
    // the word the user typed.
    options->rate = rate == "coded" ? "bpp" : "bpp_estimate";
    const std::string interp = o.Has("interp") ? o.Value("interp").value_or("") : "pchip";
    if (interp != "pchip" && interp != "cubic") return Status::Error("--interp must be pchip or cubic");
    options->pchip = interp == "pchip";
    if (o.Has("codec")) {
        const std::string c = o.Value("codec").value_or("");
        // "dct,webp" splits at index 3 into dct and webp. With "dct" alone, find gives npos,
        // substr takes the whole string, and both sides use the same codec, each from its own
        // file. Anything after the first comma, further commas included, is checked as one name.
        const std::size_t comma = c.find(',');
        options->codecA = c.substr(0, comma);
        options->codecB = comma == std::string::npos ? options->codecA : c.substr(comma + 1);
        for (const std::string& name : {options->codecA, options->codecB})
            if (name != "dct" && name != "wavelet" && !ReferenceCodecs::Knows(name))
                return Status::Error("--codec must be dct, wavelet or a reference codec's name, or two of them: "
                                     "dct,wavelet or dct,webp; '" + name + "' is none");
    }
    if (anchored) {
        options->files = o.positional;
        std::vector<std::string> outputs;
        for (const auto& f : {options->csv, options->json})
            if (f) outputs.push_back(*f);
        // Only outputs that were asked for are compared with the inputs, and this happens before
        // any file is read.
        return OutputFiles::Clash(options->files, outputs);
    }
    // Both indexes exist, since this branch demanded exactly two files above.
    options->a = o.positional[0];
    options->b = o.positional[1];
    return {};
}

Status BdRateMode::Run(const Options& options, Result* result) {
    if (!options.anchor.empty())
        return BdRateAnchor::Run(options.files, options.anchor, options.rate, options.metrics, options.pchip,
                                 &result->anchored);
    BdRate::Curve a;
    BdRate::Curve b;
    if (Status read = CurveFile::Read(options.a, options.rate, options.metric, options.codecA, &a); !read.Ok()) return read;
    if (Status read = CurveFile::Read(options.b, options.rate, options.metric, options.codecB, &b); !read.Ok()) return read;
    result->pair = BdRateAnchor::Delta(std::move(a), std::move(b), options.metric, options.pchip);
    // A refused pair fails the whole run, while with an anchor it would only be one n/a cell.
    // Table can therefore print the rate of a pair without looking at its status.
    if (!result->pair.status.Ok()) return Status::Error("BD-rate refused: " + result->pair.status.Message());
    return {};
}

std::string BdRateMode::Table(const Options& options, const Result& result) {
    if (!options.anchor.empty()) return BdRateAnchor::Text(result.anchored, options.rate, options.pchip);
    const BdRate::Result& r = result.pair;
    char line[160];
    std::string t;
    std::snprintf(line, sizeof line, "BD-rate of B against A (%s, %s, %s): %+.3f %%\n",
                  options.pchip ? "PCHIP" : "cubic fit", options.rate.c_str(), options.metric.c_str(), r.bdRatePercent);
    t += line;
    // The mean metric difference can be missing although the rate was computed, so it is tested on
    // its own.
    if (r.bdMetric) {
        const std::string& m = options.metric;
        // The two SSIM metrics get six decimals because their scores do not go above 1: a gap of
        // 0.00004 shows as +0.000040, where four decimals would show +0.0000.
        if (m == "psnr_db") {
            std::snprintf(line, sizeof line, "BD-PSNR: %+.4f dB\n", *r.bdMetric);
        } else if (m == "ssim_y") {
            std::snprintf(line, sizeof line, "BD-SSIM-Y: %+.6f\n", *r.bdMetric);
        } else if (m == "msssim_y") {
            std::snprintf(line, sizeof line, "BD-MS-SSIM-Y: %+.6f\n", *r.bdMetric);
        } else if (m == "ssimulacra2") {
            // Four of the six metrics Parse accepts are handled above, which leaves the two
            // butteraugli distances for the last branch.
            std::snprintf(line, sizeof line, "BD-SSIMULACRA2: %+.4f\n", *r.bdMetric);
        } else {
            std::snprintf(line, sizeof line, "BD-%s: %+.4f (a distance: negative when B is closer)\n", m.c_str(),
                          *r.bdMetric);
        }
        t += line;
    } else {
        t += "BD-metric: n/a (the rate ranges do not overlap)\n";
    }
    return t;
}

std::vector<OutputFiles::File> BdRateMode::Files(const Options& options, const Result& result) {
    if (options.anchor.empty()) return {{"-", Table(options, result)}};
    std::vector<OutputFiles::File> files;
    if (options.csv) files.push_back({*options.csv, BdRateAnchor::Csv(result.anchored)});
    if (options.json)
        files.push_back({*options.json, BdRateAnchor::Json(result.anchored, options.files, options.rate, options.pchip)});
    // The table is added only when neither CSV nor JSON already goes to "-", so the two are not
    // mixed in one stream. With --csv=out.csv alone, the missing JSON reads as "" and the table is
    // still written; with a bare --csv it is left out.
    if (options.csv.value_or("") != "-" && options.json.value_or("") != "-") files.push_back({"-", Table(options, result)});
    return files;
}
