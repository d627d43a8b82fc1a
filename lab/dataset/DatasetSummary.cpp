/*
 * Turns the table of coded points into BD-rate statistics of each codec against an anchor, then
 * prints the result as text, CSV or JSON. Compute groups the rows by picture, codec and metric,
 * averages the curves over the pictures, and compares each codec with the anchor both picture by
 * picture and on the averaged curves. Inside it, metrics are oriented so that higher is better,
 * which means distances are negated on the way in and turned back for the published curves.
 * Comparisons that fail become entries with a reason and a warning, not errors. The three writers
 * read just the finished result, so Compute has to succeed first.
 */
#include "lab/dataset/DatasetSummary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "lab/JsonText.h"
#include "lab/NumberText.h"

namespace {

// The metric columns a summary covers, those of --bdrate's --metric.
const char* const kMetrics[] = {"psnr_db", "ssim_y", "msssim_y", "ssimulacra2", "butteraugli_max", "butteraugli_3norm"};

// A prefix test: rfind from position 0 can match only at the start. It covers both Butteraugli
// columns, and another column with that prefix would be negated as well.
bool LowerIsBetter(const std::string& metric) { return metric.rfind("butteraugli", 0) == 0; }

// A CSV value: empty is missing, inf an infinite PSNR; both leave the point out.
double Value(const std::string& text) {
    // NaN marks the value as missing and travels with the point until a finiteness check filters
    // it out. The point itself is still stored, so the averaging can see that this quality was
    // incomplete.
    double v = 0.0;
    if (text.empty() || !NumberText::ParseReal(text, &v)) return NAN;
    return v;
}

// Shortest text that parses back to the same double. A non-finite value becomes an empty field,
// which in the CSV reads as missing.
std::string Number(double value) {
    if (!std::isfinite(value)) return "";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// JSON has no NaN or infinity and an empty value would break the syntax, so a missing figure is
// written as null.
std::string JsonValue(bool ok, double value) { return ok && std::isfinite(value) ? Number(value) : "null"; }

// Quotes a field only if it contains a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b".
std::string CsvField(const std::string& f) {
    if (f.find_first_of(",\"\r\n") == std::string::npos) return f;
    std::string out = "\"";
    for (char c : f) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string Percent(double value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%+.2f %%", value);
    return buffer;
}

// One picture's points of one codec: quality, rate, metric (oriented: higher better).
struct Point {
    long long quality;
    double rate;
    double metric;
};
using Points = std::vector<Point>;

// Splits the points into the two parallel vectors BdRate takes, keeping their order. Nothing is
// filtered here, so missing values are passed on too.
BdRate::Curve CurveOf(const Points& points) {
    BdRate::Curve c;
    for (const Point& p : points) {
        c.rate.push_back(p.rate);
        c.metric.push_back(p.metric);
    }
    return c;
}

// The finite points, as BdRate takes them.
Points Finite(const Points& points) {
    // A rate must also be above zero, because the comparison takes its logarithm. The averaging in
    // Compute applies the same test, and the two should stay alike.
    Points out;
    for (const Point& p : points)
        if (std::isfinite(p.rate) && p.rate > 0 && std::isfinite(p.metric)) out.push_back(p);
    return out;
}

// Non-decreasing in the metric as the rate grows (equal rates in either order).
bool Monotonic(Points points) {
    // Works on its own copy, since sorting must not disturb the caller's order. Breaking ties by
    // the metric keeps two points at one rate from looking like a drop: 35 and 34 at the same rate
    // are sorted to 34, 35. Fewer than two finite points count as monotonic. For a negated
    // distance, a drop means that the distance grew.
    points = Finite(points);
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.rate != b.rate ? a.rate < b.rate : a.metric < b.metric; });
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].metric < points[i - 1].metric) return false;
    return true;
}

// Without a finite point the result is the inverted pair (infinity, -infinity), so a caller must
// know there are points before using it as a range.
std::pair<double, double> Range(const Points& points) {
    double lo = INFINITY;
    double hi = -INFINITY;
    for (const Point& p : Finite(points)) {
        lo = std::min(lo, p.metric);
        hi = std::max(hi, p.metric);
    }
    return {lo, hi};
}

struct PictureKey {
    std::string name;
    std::string sha256;
};

}  // namespace

// Expects the picture's name and hash in the first two columns and the rows of a picture next to
// each other. The result is cleared first and filled along the way, so after an error it may be
// partly filled and should not be used.
Status DatasetSummary::Compute(const DatasetTable& table, const Options& options, Result* result) {
    *result = {};
    const std::size_t codecCol = table.Column("codec");
    const std::size_t qualityCol = table.Column("quality");
    const std::size_t rateCol = table.Column(options.rate);
    // Column answers the header's size for a name it does not find, which makes n the "not found"
    // value in the checks below.
    const std::size_t n = table.header.size();
    if (codecCol == n || qualityCol == n || rateCol == n)
        return Status::Error("the points have no codec, quality or " + options.rate + " column");
    // Grows in step with result->metrics, so one index m selects the metric's name, its column and
    // its points in all the loops that follow. Metrics the table lacks are skipped without an
    // error.
    std::vector<std::size_t> metricCols;
    for (const char* m : kMetrics)
        if (table.Column(m) != n) {
            result->metrics.push_back(m);
            metricCols.push_back(table.Column(m));
        }
    // The pictures in the table's order (rows of one picture follow each other), and
    // for each picture, codec and metric its points.
    std::vector<PictureKey> pictures;
    std::vector<std::map<std::string, std::vector<Points>>> curves;  // [picture][codec][metric]
    for (const auto& row : table.rows) {
        // Comparing with the last picture is enough because its rows are adjacent. The hash is
        // part of the identity, so two different files with one name stay apart.
        if (pictures.empty() || pictures.back().name != row[0] || pictures.back().sha256 != row[1]) {
            pictures.push_back({row[0], row[1]});
            curves.emplace_back();
        }
        const std::string& codec = row[codecCol];
        // Codecs are listed in order of first appearance, which also decides the default anchor
        // below.
        if (std::find(result->codecs.begin(), result->codecs.end(), codec) == result->codecs.end())
            result->codecs.push_back(codec);
        auto& perMetric = curves.back()[codec];
        // Gives the codec one point list per metric on its first row; on later rows the size is
        // already right and nothing changes.
        perMetric.resize(metricCols.size());
        long long quality = 0;
        NumberText::ParseInteger(row[qualityCol], &quality);
        const double rate = Value(row[rateCol]);
        for (std::size_t m = 0; m < metricCols.size(); ++m) {
            const double v = Value(row[metricCols[m]]);
            // Subtracting from 0.0 keeps a distance of zero as plain 0, where a unary minus would
            // give -0 and could show up as "-0" in the output.
            perMetric[m].push_back({quality, rate, LowerIsBetter(result->metrics[m]) ? 0.0 - v : v});
        }
    }
    // With no anchor requested the first codec serves as one. An empty table skips the check
    // below, so a requested anchor is then kept by name and the result simply has no lines.
    result->anchor = options.anchor.empty() ? (result->codecs.empty() ? "" : result->codecs[0]) : options.anchor;
    if (!result->codecs.empty() &&
        std::find(result->codecs.begin(), result->codecs.end(), result->anchor) == result->codecs.end())
        return Status::Error("anchor '" + result->anchor + "' is not a codec of the run");

    const auto warn = [&](const std::string& text) { result->warnings.push_back(text); };
    // The averaged curve of one codec and metric: at each quality that every picture
    // has a finite point of, the mean rate and the mean metric.
    const auto averaged = [&](const std::string& codec, std::size_t m) {
        std::map<long long, std::pair<std::size_t, Point>> sums;
        std::map<long long, bool> broken;
        for (auto& perCodec : curves) {
            const auto it = perCodec.find(codec);
            // A codec missing from even one picture has no averaged curve at all, since no quality
            // could then cover the whole set.
            if (it == perCodec.end()) return Points{};
            std::map<long long, bool> here;
            for (const Point& p : it->second[m]) {
                // An unusable point still counts towards its quality but marks it as broken, which
                // drops that quality for all pictures. Averaging the rest instead would compare
                // means taken over different sets of pictures.
                const bool finite = std::isfinite(p.rate) && p.rate > 0 && std::isfinite(p.metric);
                if (!finite) broken[p.quality] = true;
                auto& s = sums[p.quality];
                if (s.first == 0) s.second = {p.quality, 0.0, 0.0};
                ++s.first;
                if (finite) {
                    s.second.rate += p.rate;
                    s.second.metric += p.metric;
                }
            }
        }
        Points out;
        // A quality is kept when its number of points equals the number of pictures and none was
        // broken. With three pictures, a quality that has three good points stays and one with two
        // goes. The map is ordered, so the curve comes out by rising quality.
        for (const auto& [q, s] : sums)
            if (!broken[q] && s.first == curves.size())
                out.push_back({q, s.second.rate / double(s.first), s.second.metric / double(s.first)});
        return out;
    };

    // Covers the anchor too, because the charts draw it beside the others. The sign of the
    // distances is turned back here, so these curves hold the metric as the table has it.
    for (const std::string& codec : result->codecs)
        for (std::size_t m = 0; m < metricCols.size(); ++m) {
            Curve curve{codec, result->metrics[m], {}};
            const bool lower = LowerIsBetter(curve.metric);
            for (const Point& p : averaged(codec, m))
                curve.points.emplace_back(p.rate, lower ? 0.0 - p.metric : p.metric);
            result->averagedCurves.push_back(std::move(curve));
        }

    // Each curve that is not monotonic, named once.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (const std::string& codec : result->codecs)
            for (std::size_t m = 0; m < metricCols.size(); ++m) {
                // Kept apart from the comparisons below, where the anchor's curve is used once per
                // other codec and would be reported again each time. A codec absent from this
                // picture has no curve to judge.
                const auto it = curves[i].find(codec);
                if (it != curves[i].end() && !Monotonic(it->second[m]))
                    warn(pictures[i].name + ": the " + codec + " curve of " + result->metrics[m] +
                         " is not monotonic in the rate");
            }

    for (const std::string& codec : result->codecs) {
        // The anchor is not compared with itself, so a run with a single codec produces no lines.
        if (codec == result->anchor) continue;
        for (std::size_t m = 0; m < metricCols.size(); ++m) {
            Line line;
            line.codec = codec;
            line.metric = result->metrics[m];
            std::vector<std::pair<double, std::string>> values;
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                // Starts out as a failure; only a successful comparison sets ok and the
                // percentage.
                Picture p{pictures[i].name, pictures[i].sha256, false, 0.0, ""};
                const auto a = curves[i].find(result->anchor);
                const auto b = curves[i].find(codec);
                if (a == curves[i].end() || b == curves[i].end()) {
                    // When both codecs are missing, the anchor is the one named.
                    p.why = "no points of " + (a == curves[i].end() ? result->anchor : codec);
                } else {
                    // The anchor's curve goes first and the codec's second. A negative percentage
                    // therefore means that the codec needs fewer bits than the anchor.
                    const BdRate::Result bd =
                        BdRate::Compute(CurveOf(a->second[m]), CurveOf(b->second[m]), BdRate::Interpolation::Pchip);
                    if (bd.status.Ok()) {
                        p.ok = true;
                        p.percent = bd.bdRatePercent;
                        values.emplace_back(p.percent, p.name);
                    } else {
                        p.why = bd.status.Message();
                    }
                    const auto [alo, ahi] = Range(a->second[m]);
                    const auto [blo, bhi] = Range(b->second[m]);
                    // Measured against the anchor's range alone. If the anchor spans 30 to 40 and
                    // the codec 36 to 45, they share 4, less than half of 10, so a warning is
                    // added; exactly half passes. The BD-rate still counts in the statistics.
                    // Testing p.ok first matters, as a curve without finite points has no real
                    // range.
                    const double overlap = std::min(ahi, bhi) - std::max(alo, blo);
                    if (p.ok && !(overlap >= 0.5 * (ahi - alo)))
                        warn(p.name + ": " + codec + " and " + result->anchor + " overlap over less than half of " +
                             result->anchor + "'s " + line.metric + " range");
                }
                if (!p.ok)
                    warn(p.name + ": no BD-rate of " + codec + " against " + result->anchor + " in " + line.metric +
                         " (" + p.why + "), left out of the statistics");
                // Added whether or not the comparison worked, so entry i of each line is the i-th
                // picture of the table. The HTML page relies on this when it fills its rows.
                line.pictures.push_back(std::move(p));
            }
            // Counts the successful comparisons alone. At zero the statistics are not set, and the
            // writers check the count before showing them.
            line.counted = values.size();
            if (!values.empty()) {
                double sum = 0.0;
                for (const auto& v : values) sum += v.first;
                line.mean = sum / double(values.size());
                // Smallest and largest: the first picture in the table's order on a tie.
                const auto lo = std::min_element(values.begin(), values.end(),
                                                 [](const auto& x, const auto& y) { return x.first < y.first; });
                const auto hi = std::max_element(values.begin(), values.end(),
                                                 [](const auto& x, const auto& y) { return x.first < y.first; });
                line.min = lo->first;
                line.minPicture = lo->second;
                line.max = hi->first;
                line.maxPicture = hi->second;
                // Sorts a separate list of the bare numbers, leaving the pairs in table order. For
                // -5, -1, 3, 7 half is 2, and the median is (-1 + 3) / 2 = 1; for -5, -1, 3 half
                // is 1, and it is -1.
                std::vector<double> sorted;
                for (const auto& v : values) sorted.push_back(v.first);
                std::sort(sorted.begin(), sorted.end());
                const std::size_t half = sorted.size() / 2;
                line.median = sorted.size() % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2.0;
            }
            // Computed anew instead of taken from averagedCurves, because those have their
            // distances turned back while the comparison needs higher to be better.
            const Points avgA = averaged(result->anchor, m);
            const Points avgB = averaged(codec, m);
            line.averagedPoints = avgA.size();
            const BdRate::Result bd = BdRate::Compute(CurveOf(avgA), CurveOf(avgB), BdRate::Interpolation::Pchip);
            line.averagedOk = bd.status.Ok();
            // Copied even when the comparison failed, so it must be read together with averagedOk.
            line.averaged = bd.bdRatePercent;
            if (!line.averagedOk) {
                line.averagedWhy = bd.status.Message();
                warn("averaged curves: no BD-rate of " + codec + " against " + result->anchor + " in " + line.metric +
                     " (" + line.averagedWhy + ")");
            }
            result->lines.push_back(std::move(line));
        }
    }
    return {};
}

// Describes in words how a figure was obtained, so that exported numbers carry their own
// definition. A statistic not named in the tests gets the averaged-curve text; the writers pass
// "averaged_curve" for it.
std::string DatasetSummary::Convention(const std::string& statistic, const Line& line, const std::string& anchor) {
    const std::string bd = "BD-rate of " + line.codec + " against " + anchor +
                           " in % (negative: fewer bits for the same " + line.metric +
                           "), PCHIP of log10(bpp) over the " + line.metric + " range both cover";
    if (statistic == "picture") return bd;
    if (statistic == "mean")
        return "equal-weight mean of the " + std::to_string(line.counted) + " per-picture BD-rates";
    if (statistic == "median")
        return "median of the " + std::to_string(line.counted) +
               " per-picture BD-rates (an even count: the mean of the middle two)";
    if (statistic == "min") return "smallest per-picture BD-rate (fewest bits)";
    if (statistic == "max") return "largest per-picture BD-rate (most bits)";
    return bd + ", of the averaged curves: at each quality every picture has, the mean bpp and the mean " +
           line.metric + " over the pictures";
}

// The plain-text report. A line without any counted picture leaves out the four statistics but
// still prints the averaged-curve entry, with the reason in place of a number when that failed.
std::string DatasetSummary::Table(const Result& r) {
    std::string t;
    for (const Line& line : r.lines) {
        t += line.codec + " against " + r.anchor + ", " + line.metric + " (BD-rate, PCHIP; negative: fewer bits), " +
             std::to_string(line.counted) + " of " + std::to_string(line.pictures.size()) + " pictures:\n";
        if (line.counted) {
            t += "  mean    " + Percent(line.mean) + "\n";
            t += "  median  " + Percent(line.median) + "\n";
            t += "  min     " + Percent(line.min) + "  " + line.minPicture + "\n";
            t += "  max     " + Percent(line.max) + "  " + line.maxPicture + "\n";
        }
        t += "  averaged curves  " + (line.averagedOk ? Percent(line.averaged) : "n/a (" + line.averagedWhy + ")") +
             "\n";
    }
    // An empty set or shard has no codec at all, so no anchor to name either.
    if (r.lines.empty())
        t += r.anchor.empty() ? std::string("no points, so no codec to compare\n")
                              : "no codec to compare with the anchor " + r.anchor + "\n";
    for (const std::string& w : r.warnings) t += "warning: " + w + "\n";
    return t;
}

// Long format: one row per statistic and one per picture, told apart by the statistic column. A
// figure that could not be computed keeps its row with an empty value. The metric and statistic
// are fixed names without special characters, so they are not quoted.
std::string DatasetSummary::Csv(const Result& r) {
    std::string t = "codec,anchor,metric,statistic,bd_rate_percent,picture,sha256,convention\n";
    const auto row = [&](const Line& l, const std::string& stat, bool ok, double v, const std::string& picture,
                         const std::string& sha) {
        t += CsvField(l.codec) + "," + CsvField(r.anchor) + "," + l.metric + "," + stat + "," + (ok ? Number(v) : "") +
             "," + CsvField(picture) + "," + sha + "," + CsvField(Convention(stat, l, r.anchor)) + "\n";
    };
    for (const Line& l : r.lines) {
        const bool any = l.counted > 0;
        row(l, "mean", any, l.mean, "", "");
        row(l, "median", any, l.median, "", "");
        row(l, "min", any, l.min, l.minPicture, "");
        row(l, "max", any, l.max, l.maxPicture, "");
        row(l, "averaged_curve", l.averagedOk, l.averaged, "", "");
        for (const Picture& p : l.pictures) row(l, "picture", p.ok, p.percent, p.name, p.sha256);
    }
    // Warnings share the table's eight columns: three empty fields, the word warning, three more
    // empty fields, and the text in the convention column. Readers have to filter on the statistic
    // column.
    for (const std::string& w : r.warnings) t += ",,,warning,,,," + CsvField(w) + "\n";
    return t;
}

// Assembled by hand, with the separator written before each element except the first, so empty
// lists stay valid. Names, reasons and warnings pass through JsonText::Quoted.
std::string DatasetSummary::Json(const Result& r) {
    std::string j = "{\"anchor\": " + JsonText::Quoted(r.anchor) + ", \"codecs\": [";
    for (std::size_t i = 0; i < r.codecs.size(); ++i) j += (i ? ", " : "") + JsonText::Quoted(r.codecs[i]);
    j += "], \"comparisons\": [";
    for (std::size_t k = 0; k < r.lines.size(); ++k) {
        const Line& l = r.lines[k];
        const bool any = l.counted > 0;
        j += std::string(k ? ",\n  " : "\n  ") + "{\"codec\": " + JsonText::Quoted(l.codec) +
             ", \"metric\": " + JsonText::Quoted(l.metric) +
             ", \"convention\": " + JsonText::Quoted(Convention("picture", l, r.anchor)) +
             ", \"pictures_counted\": " + std::to_string(l.counted) + ", \"mean\": " + JsonValue(any, l.mean) +
             ", \"median\": " + JsonValue(any, l.median) + ", \"min\": " + JsonValue(any, l.min) +
             ", \"min_picture\": " + (any ? JsonText::Quoted(l.minPicture) : "null") +
             ", \"max\": " + JsonValue(any, l.max) +
             ", \"max_picture\": " + (any ? JsonText::Quoted(l.maxPicture) : "null") +
             ", \"averaged_curve\": " + JsonValue(l.averagedOk, l.averaged) +
             ", \"averaged_convention\": " + JsonText::Quoted(Convention("averaged_curve", l, r.anchor)) +
             ", \"pictures\": [";
        for (std::size_t i = 0; i < l.pictures.size(); ++i) {
            const Picture& p = l.pictures[i];
            // The refused key is present only for a picture without a BD-rate, whose
            // bd_rate_percent is then null.
            j += std::string(i ? ", " : "") + "{\"picture\": " + JsonText::Quoted(p.name) +
                 ", \"sha256\": " + JsonText::Quoted(p.sha256) +
                 ", \"bd_rate_percent\": " + JsonValue(p.ok, p.percent) +
                 (p.ok ? "" : ", \"refused\": " + JsonText::Quoted(p.why)) + "}";
        }
        j += "]}";
    }
    j += "\n], \"warnings\": [";
    for (std::size_t i = 0; i < r.warnings.size(); ++i)
        j += std::string(i ? ",\n  " : "\n  ") + JsonText::Quoted(r.warnings[i]);
    return j + "]}\n";
}
