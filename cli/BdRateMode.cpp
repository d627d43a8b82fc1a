#include "cli/BdRateMode.h"

#include <cstdio>

#include "adapters/codecs/ReferenceCodecs.h"
#include "cli/CurveFile.h"

Status BdRateMode::Parse(const CommandLine::Options& o, Options* options) {
    if (o.positional.size() != 2) return Status::Error("--bdrate needs two CSV files, A and B");
    if (o.Has("metric")) options->metric = o.Value("metric").value_or("");
    const std::string& m = options->metric;
    if (m != "psnr_db" && m != "ssim_y" && m != "msssim_y" && m != "ssimulacra2" && m != "butteraugli_max" &&
        m != "butteraugli_3norm")
        return Status::Error(
            "--metric must be psnr_db, ssim_y, msssim_y, ssimulacra2, butteraugli_max or butteraugli_3norm");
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
            if (name != "dct" && name != "wavelet" && !ReferenceCodecs::Knows(name))
                return Status::Error("--codec must be dct, wavelet or a reference codec's name, or two of them: "
                                     "dct,wavelet or dct,webp; '" + name + "' is none");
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
    // A distance is better lower: the curves are taken with it negated, so that the
    // rate is integrated over the same range of quality and a negative BD-rate still
    // means that B needs less rate; the mean difference is given back as a distance.
    const bool distance = LowerIsBetter(options.metric);
    if (distance)
        for (BdRate::Curve* c : {&a, &b})
            for (double& v : c->metric) v = -v;
    *result = BdRate::Compute(a, b, options.pchip ? BdRate::Interpolation::Pchip : BdRate::Interpolation::Cubic);
    if (distance && result->bdMetric) *result->bdMetric = 0.0 - *result->bdMetric;  // 0 stays +0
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
        const std::string& m = options.metric;
        if (m == "psnr_db") {
            std::snprintf(line, sizeof line, "BD-PSNR: %+.4f dB\n", *r.bdMetric);
        } else if (m == "ssim_y") {
            std::snprintf(line, sizeof line, "BD-SSIM-Y: %+.6f\n", *r.bdMetric);
        } else if (m == "msssim_y") {
            std::snprintf(line, sizeof line, "BD-MS-SSIM-Y: %+.6f\n", *r.bdMetric);
        } else if (m == "ssimulacra2") {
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
    return {{"-", Table(options, result)}};
}
