#include "cli/BdRateMode.h"

#include <cstdio>

#include "cli/CurveFile.h"

Status BdRateMode::Parse(const CommandLine::Options& o, Options* options) {
    if (o.positional.size() != 2) return Status::Error("--bdrate needs two CSV files, A and B");
    if (o.Has("metric")) options->metric = o.Value("metric").value_or("");
    if (options->metric != "psnr_db" && options->metric != "ssim_y")
        return Status::Error("--metric must be psnr_db or ssim_y");
    const std::string rate = o.Has("rate") ? o.Value("rate").value_or("") : "coded";
    if (rate != "coded" && rate != "estimate") return Status::Error("--rate must be coded or estimate");
    options->rate = rate == "coded" ? "bpp" : "bpp_estimate";
    const std::string interp = o.Has("interp") ? o.Value("interp").value_or("") : "pchip";
    if (interp != "pchip" && interp != "cubic") return Status::Error("--interp must be pchip or cubic");
    options->pchip = interp == "pchip";
    if (o.Has("codec")) {
        const std::string c = o.Value("codec").value_or("");
        const std::size_t comma = c.find(',');
        options->codecA = c.substr(0, comma);
        options->codecB = comma == std::string::npos ? options->codecA : c.substr(comma + 1);
        for (const std::string& name : {options->codecA, options->codecB})
            if (name != "dct" && name != "wavelet")
                return Status::Error("--codec must be dct or wavelet, or two of them: dct,wavelet");
    }
    options->a = o.positional[0];
    options->b = o.positional[1];
    return {};
}

Status BdRateMode::Run(const Options& options, Result* result) {
    BdRate::Curve a;
    BdRate::Curve b;
    if (Status read = CurveFile::Read(options.a, options.rate, options.metric, options.codecA, &a); !read.Ok()) return read;
    if (Status read = CurveFile::Read(options.b, options.rate, options.metric, options.codecB, &b); !read.Ok()) return read;
    *result = BdRate::Compute(a, b, options.pchip ? BdRate::Interpolation::Pchip : BdRate::Interpolation::Cubic);
    if (!result->status.Ok()) return Status::Error("BD-rate refused: " + result->status.Message());
    return {};
}

std::string BdRateMode::Table(const Options& options, const Result& r) {
    char line[160];
    std::string t;
    std::snprintf(line, sizeof line, "BD-rate of B against A (%s, %s, %s): %+.3f %%\n",
                  options.pchip ? "PCHIP" : "cubic fit", options.rate.c_str(), options.metric.c_str(), r.bdRatePercent);
    t += line;
    if (r.bdMetric) {
        if (options.metric == "psnr_db") {
            std::snprintf(line, sizeof line, "BD-PSNR: %+.4f dB\n", *r.bdMetric);
        } else {
            std::snprintf(line, sizeof line, "BD-SSIM-Y: %+.6f\n", *r.bdMetric);
        }
        t += line;
    } else {
        t += "BD-metric: n/a (the rate ranges do not overlap)\n";
    }
    return t;
}

std::vector<OutputFiles::File> BdRateMode::Files(const Options& options, const Result& result) {
    return {{"-", Table(options, result)}};
}
