/*
 * Turns sweep results into named series and derives from them the chart's points, the BD-rate
 * table and the CSV text. Drawn picks the usable rate and metric pairs, and BdRates builds its
 * curves from the same pairs, so the table rests on what the chart shows. Csv instead writes every
 * point, with empty fields for missing values. The functions keep no state and leave the series
 * they are given unchanged.
 */
#include "lab/window/RdCurves.h"

#include <charconv>
#include <cmath>

namespace {

// The shortest text that reads back as the same double, as the command line writes
// numbers in its CSV files; inf for an infinite PSNR, empty for a missing value.
std::string CsvNumber(double value) {
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (std::isnan(value)) return "";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no closing zero, so the string's end comes from the returned pointer.
    return std::string(buffer, result.ptr);
}

std::string CsvNumber(const std::optional<double>& value) { return value ? CsvNumber(*value) : ""; }

void CsvLine(const std::vector<std::string>& fields, std::string* text) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) *text += ',';
        const std::string& f = fields[i];
        // Only a field with a comma, a quote or a line break is quoted, and quotes inside it are
        // doubled: a"b becomes "a""b".
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            *text += f;
            continue;
        }
        *text += '"';
        for (char c : f) {
            if (c == '"') *text += '"';
            *text += c;
        }
        *text += '"';
    }
    *text += '\n';
}

}  // namespace

std::vector<RdCurves::Series> RdCurves::FromSweep(const std::vector<SweepPoint>& points) {
    std::vector<Series> series;
    // The outer loop fixes the order of the series whatever the sweep's order; within a series the
    // points stay in the sweep's order.
    for (LabStep::Codec codec : {LabStep::Codec::Cosine, LabStep::Codec::Wavelet}) {
        Series s;
        for (const SweepPoint& p : points) {
            if (p.step.codec != codec) continue;
            s.codec = p.step.CodecName();
            s.points.push_back({p.step.quality, p.rate, p.metrics, p.step});
        }
        if (!s.points.empty()) series.push_back(std::move(s));
    }
    return series;
}

std::optional<double> RdCurves::AxisRate(const Point& point, bool estimate) {
    // No fallback from one rate to the other: mixing estimates and file sizes on one axis would
    // make the curve meaningless.
    if (estimate) return point.rate.available ? std::optional<double>(point.rate.bpp) : std::nullopt;
    return point.rate.coded.available ? std::optional<double>(point.rate.coded.bpp) : std::nullopt;
}

std::vector<std::pair<double, double>> RdCurves::Drawn(const Series& series, ChartMetric::Id metric, bool estimate) {
    std::vector<std::pair<double, double>> drawn;
    for (const Point& p : series.points) {
        const std::optional<double> rate = AxisRate(p, estimate);
        const std::optional<double> value = ChartMetric::Value(metric, p.metrics);
        // An infinite PSNR, as for an identical picture, has no place on the axis and would spoil
        // the curve fit.
        if (rate && value && std::isfinite(*rate) && std::isfinite(*value)) drawn.emplace_back(*rate, *value);
    }
    return drawn;
}

std::vector<RdCurves::BdRow> RdCurves::BdRates(const std::vector<Series>& series, std::size_t anchor,
                                               ChartMetric::Id metric, bool estimate) {
    std::vector<BdRow> rows;
    // An anchor outside the list gives an empty table.
    if (anchor >= series.size()) return rows;
    const bool distance = ChartMetric::LowerIsBetter(metric);
    const auto curve = [&](const Series& s) {
        BdRate::Curve c;
        for (const auto& [rate, value] : Drawn(s, metric, estimate)) {
            c.rate.push_back(rate);
            // The computation takes higher as better, so distances change sign.
            c.metric.push_back(distance ? -value : value);
        }
        return c;
    };
    const BdRate::Curve a = curve(series[anchor]);
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (i == anchor) continue;
        // The row holds the index in the full list, which skips the anchor's: with anchor 1 of
        // three series the rows are 0 and 2.
        BdRow row{i, BdRate::Compute(a, curve(series[i]), BdRate::Interpolation::Pchip)};
        // Undoes the negation. With an anchor at distance 1.5 and a series at 1.2, the curves hold
        // -1.5 and -1.2, a gain of 0.3, given back as -0.3: closer. Subtracting from 0.0 avoids
        // the -0 that a plain minus would make of 0. The BD-rate needs no such turn.
        if (distance && row.result.bdMetric) *row.result.bdMetric = 0.0 - *row.result.bdMetric;  // 0 stays +0
        rows.push_back(std::move(row));
    }
    return rows;
}

MetricChoice RdCurves::Asked(const std::vector<Series>& series) {
    MetricChoice asked;
    for (const Series& s : series)
        for (const Point& p : s.points) {
            asked.msssim = asked.msssim || p.metrics.asked.msssim;
            asked.ssimulacra2 = asked.ssimulacra2 || p.metrics.asked.ssimulacra2;
            asked.butteraugli = asked.butteraugli || p.metrics.asked.butteraugli;
        }
    return asked;
}

std::string RdCurves::Csv(const std::vector<Series>& series) {
    // The optional columns are settled over the whole set first, since header and rows must have
    // the same fields.
    bool arith = false;
    for (const Series& s : series)
        for (const Point& p : s.points) arith = arith || p.rate.arith.available;
    const MetricChoice asked = Asked(series);
    std::vector<std::string> header = {"codec", "quality", "bytes", "bpp"};
    if (arith) header.insert(header.end(), {"bytes_arith", "bpp_arith"});
    header.insert(header.end(), {"bpp_estimate", "zero_fraction", "psnr_db", "psnr_y_db", "ssim_y", "ssim_rgb"});
    // Relies on the order of the enum: ids before MsSsimY are left to the fixed columns above, and
    // later ones get a column only if some point took them. The row loop below must use the same
    // test and order, or values would land under the wrong heading.
    for (ChartMetric::Id id : ChartMetric::All())
        if (id >= ChartMetric::Id::MsSsimY && ChartMetric::Taken(id, asked)) header.push_back(ChartMetric::Column(id));
    std::string text;
    CsvLine(header, &text);
    const auto size = [](const CodedSize& s, std::vector<std::string>* row) {
        // Both fields are pushed even when the size is missing, which keeps the later columns in
        // place.
        row->push_back(s.available ? std::to_string(s.bytes) : "");
        row->push_back(s.available ? CsvNumber(s.bpp) : "");
    };
    for (const Series& s : series)
        for (const Point& p : s.points) {
            std::vector<std::string> row = {s.codec, std::to_string(p.quality)};
            size(p.rate.coded, &row);
            if (arith) size(p.rate.arith, &row);
            row.insert(row.end(), {p.rate.available ? CsvNumber(p.rate.bpp) : "",
                                   p.rate.available ? CsvNumber(p.rate.zeroFraction) : "", CsvNumber(p.metrics.psnr),
                                   CsvNumber(p.metrics.psnrY), CsvNumber(p.metrics.ssimY),
                                   CsvNumber(p.metrics.ssimRgb)});
            // A metric another point took but this one did not stays empty.
            for (ChartMetric::Id id : ChartMetric::All())
                if (id >= ChartMetric::Id::MsSsimY && ChartMetric::Taken(id, asked))
                    row.push_back(CsvNumber(ChartMetric::Value(id, p.metrics)));
            CsvLine(row, &text);
        }
    return text;
}
