/*
 * Compares the rate curves of several codecs with one anchor codec and turns the outcome into
 * text, CSV or JSON. Run reads the files, indexes the codecs by name, and passes the anchor's
 * curve and each other codec's through Delta, one metric at a time. A pair that cannot be compared
 * becomes a cell with a failed status instead of ending the run. Text, Csv and Json only read the
 * finished table and rely on each row having one cell per table metric, in the same order.
 */
#include "cli/BdRateAnchor.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "cli/BdRateMode.h"
#include "cli/CsvTable.h"
#include "cli/CurveFile.h"
#include "cli/LabOutput.h"

// The curves come by value because a distance metric is negated in place; the caller's own curves
// stay as they were.
BdRate::Result BdRateAnchor::Delta(BdRate::Curve a, BdRate::Curve b, const std::string& metric, bool pchip) {
    const bool distance = BdRateMode::LowerIsBetter(metric);
    // Distances of 1.2 and 0.9 become -1.2 and -0.9, so the larger number is the better one, as it
    // is for the other metrics.
    if (distance)
        for (BdRate::Curve* c : {&a, &b})
            for (double& v : c->metric) v = -v;
    BdRate::Result result = BdRate::Compute(a, b, pchip ? BdRate::Interpolation::Pchip : BdRate::Interpolation::Cubic);
    // With A at 1.2 and B at 0.9 the negated gap is +0.3, which goes back as -0.3: B is closer.
    // Subtracting from 0.0 matters because a plain minus would turn 0 into -0, printed as -0.0000.
    if (distance && result.bdMetric) *result.bdMetric = 0.0 - *result.bdMetric;  // 0 stays +0
    return result;
}

namespace {

// Borrows everything: the pointers lead into Run's `read` and `files`, so a Source must not
// outlive them, and neither vector may be resized while one is in use.
struct Source {
    const CurveFile::Codec* codec;
    const std::vector<std::string>* metrics;  // its file's
    const std::string* file;
};

// The codec's curve on `metric`; false when its file has no such column.
bool CurveOf(const Source& source, const std::string& metric, BdRate::Curve* curve) {
    // The file's metric names and the codec's metric vectors run in parallel, so the index of the
    // name is also the index of the values. The values are copied, which leaves the source intact
    // for the next comparison; with no match the curve is not touched.
    for (std::size_t m = 0; m < source.metrics->size(); ++m) {
        if ((*source.metrics)[m] == metric) {
            curve->rate = source.codec->rate;
            curve->metric = source.codec->metric[m];
            return true;
        }
    }
    return false;
}

}  // namespace

Status BdRateAnchor::Run(const std::vector<std::string>& files, const std::string& anchor, const std::string& rate,
                         const std::vector<std::string>& metrics, bool pchip, Table* table) {
    std::vector<CurveFile::Codecs> read(files.size());
    std::vector<Source> sources;
    // Maps a codec's name to its index in `sources`; it serves both to catch duplicates and to
    // find the anchor.
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (const Status status = CurveFile::ReadCodecs(files[i], rate, metrics, &read[i]); !status.Ok()) return status;
    }
    // After all are read, so that the pointers into them stay put.
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (const CurveFile::Codec& codec : read[i].codecs) {
            // emplace keeps the old entry when the name is taken, so `at` then leads to the first
            // holder, whose file the message names. When the name is new, sources.size() is the
            // index the push_back below will fill.
            const auto [at, added] = seen.emplace(codec.name, sources.size());
            if (!added) {
                return Status::Error("codec " + codec.name + " is in both " + *sources[at->second].file + " and " +
                                     files[i] + "; a curve must come from one file");
            }
            sources.push_back({&codec, &read[i].metrics, &files[i]});
        }
    }
    const auto anchorAt = seen.find(anchor);
    if (anchorAt == seen.end()) {
        std::string names;
        for (const Source& s : sources) names += (names.empty() ? "" : ", ") + s.codec->name;
        return Status::Error("no file holds the anchor " + anchor + (names.empty() ? std::string() : " (codecs: " + names + ")"));
    }
    // The anchor was found, so a single source can only be the anchor itself.
    if (sources.size() < 2) return Status::Error("no codec besides the anchor " + anchor + " to compare");
    // Built aside and moved into *table at the very end, so a failed run leaves the caller's table
    // unchanged.
    Table result;
    result.anchor = anchor;
    // A metric is kept as soon as one file has it, and the break keeps it from being added again
    // for the next file. Codecs from files without that column get a failed cell below.
    for (const std::string& metric : metrics) {
        for (const CurveFile::Codecs& file : read) {
            bool has = false;
            for (const std::string& m : file.metrics) has = has || m == metric;
            if (has) {
                result.metrics.push_back(metric);
                break;
            }
        }
    }
    if (result.metrics.empty()) {
        std::string names;
        for (const std::string& m : metrics) names += (names.empty() ? "" : ", ") + m;
        return Status::Error("the files have none of the metric columns " + names);
    }
    const Source& base = sources[anchorAt->second];
    for (const Source& source : sources) {
        // Comparing addresses is enough, since `base` refers to an element of this same vector.
        if (&source == &base) continue;
        Row row;
        row.codec = source.codec->name;
        for (const std::string& metric : result.metrics) {
            BdRate::Curve a;
            BdRate::Curve b;
            // When both sides lack the column, the message names the anchor, because it is looked
            // up first.
            const bool hasA = CurveOf(base, metric, &a);
            if (!hasA || !CurveOf(source, metric, &b)) {
                // The failed cell is still pushed: skipping it would shift the later cells under
                // the wrong metric.
                BdRate::Result missing;
                missing.status = Status::Error("no " + metric + " column for " + (hasA ? source.codec->name : anchor));
                row.cells.push_back(missing);
                continue;
            }
            // The anchor goes in as A, so a negative rate means the codec needs less than the
            // anchor.
            row.cells.push_back(Delta(std::move(a), std::move(b), metric, pchip));
        }
        result.rows.push_back(std::move(row));
    }
    *table = std::move(result);
    return {};
}

std::string BdRateAnchor::Text(const Table& table, const std::string& rate, bool pchip) {
    std::size_t width = 5;  // "codec"
    for (const Row& row : table.rows) width = std::max(width, row.codec.size());
    std::string t = "BD-rate against " + table.anchor + " (" + (pchip ? "PCHIP" : "cubic fit") + ", " + rate +
                    "), %: negative when the codec needs less rate for the same quality\n";
    // Each column as wide as its metric's name, and at least a number's 11 characters.
    std::vector<int> widths;
    // Kept as int because the * width in a printf format takes an int.
    for (const std::string& metric : table.metrics) widths.push_back(static_cast<int>(std::max<std::size_t>(11, metric.size())));
    // snprintf cuts at 63 characters; the longest name BdRateMode::Metrics() lists has 17, plus
    // two spaces.
    char cell[64];
    t += "codec" + std::string(width - 5, ' ');
    for (std::size_t m = 0; m < table.metrics.size(); ++m) {
        std::snprintf(cell, sizeof cell, "  %*s", widths[m], table.metrics[m].c_str());
        t += cell;
    }
    t += '\n';
    std::string notes;
    for (const Row& row : table.rows) {
        t += row.codec + std::string(width - row.codec.size(), ' ');
        for (std::size_t m = 0; m < row.cells.size(); ++m) {
            const BdRate::Result& r = row.cells[m];
            if (r.status.Ok()) {
                // The sign is always printed and counts towards the width: -12.345 takes 7
                // characters and gets 4 spaces in a column of 11.
                std::snprintf(cell, sizeof cell, "  %+*.3f", widths[m], r.bdRatePercent);
            } else {
                std::snprintf(cell, sizeof cell, "  %*s", widths[m], "n/a");
                // Reasons are gathered apart and follow the last row, so their length cannot
                // disturb the columns.
                notes += "n/a: " + row.codec + ", " + table.metrics[m] + ": " + r.status.Message() + "\n";
            }
            t += cell;
        }
        t += '\n';
    }
    return t + notes;
}

std::string BdRateAnchor::Csv(const Table& table) {
    CsvTable csv({"codec", "anchor", "metric", "bd_rate_percent", "bd_metric", "refused"});
    for (const Row& row : table.rows) {
        for (std::size_t m = 0; m < row.cells.size(); ++m) {
            const BdRate::Result& r = row.cells[m];
            const bool ok = r.status.Ok();
            // A refused cell keeps its row, with both number fields empty and the reason in the
            // last one.
            csv.Add({row.codec, table.anchor, table.metrics[m], ok ? LabOutput::CsvNumber(r.bdRatePercent) : "",
                     ok ? LabOutput::CsvNumber(r.bdMetric) : "", r.status.Message()});
        }
    }
    return csv.Text();
}

std::string BdRateAnchor::Json(const Table& table, const std::vector<std::string>& files, const std::string& rate,
                               bool pchip) {
    using LabOutput::JsonNumber;
    using LabOutput::JsonString;
    std::string json = "{\"anchor\": " + JsonString(table.anchor) + ", \"rate\": " + JsonString(rate) +
                       ", \"interpolation\": " + JsonString(pchip ? "pchip" : "cubic") + ", \"files\": [";
    for (std::size_t i = 0; i < files.size(); ++i) json += (i ? ", " : "") + JsonString(files[i]);
    json += "], \"metrics\": [";
    for (std::size_t i = 0; i < table.metrics.size(); ++i) json += (i ? ", " : "") + JsonString(table.metrics[i]);
    json += "], \"codecs\": [";
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const Row& row = table.rows[i];
        // The line break comes before each codec and the comma only from the second one on, so
        // there is no trailing comma, which JSON forbids.
        json += std::string(i ? ",\n  " : "\n  ") + "{\"codec\": " + JsonString(row.codec) + ", \"bd\": {";
        for (std::size_t m = 0; m < row.cells.size(); ++m) {
            const BdRate::Result& r = row.cells[m];
            json += (m ? ", " : "") + JsonString(table.metrics[m]) + ": ";
            if (r.status.Ok()) {
                json += "{\"bd_rate_percent\": " + JsonNumber(r.bdRatePercent) + ", \"bd_metric\": " + JsonNumber(r.bdMetric) + "}";
            } else {
                // Both number keys are present here too, as null, so a reader finds them in every
                // cell; "refused" appears only in this case.
                json += "{\"bd_rate_percent\": null, \"bd_metric\": null, \"refused\": " + JsonString(r.status.Message()) + "}";
            }
        }
        json += "}}";
    }
    json += "\n], \"version\": " + JsonString(LabOutput::Version()) + "}\n";
    return json;
}
