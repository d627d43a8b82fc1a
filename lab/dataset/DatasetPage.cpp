/*
 * Builds the whole HTML report as one string, appended section by section in reading order. Render
 * first walks the table once to find the distinct pictures and the rows each one owns, then writes
 * the averaged charts, the summary, the picture table with a figure per picture, the warnings and
 * the manifest. The BD-rates come ready from the summary, while the curves of single pictures are
 * read again from the table's rows. Both inputs must therefore describe the same run in the same
 * picture order, since a picture's position is what links them.
 */
#include "lab/dataset/DatasetPage.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "lab/NumberText.h"
#include "lab/SvgChart.h"

namespace {

// Without a format argument, to_chars writes the shortest text that parses back to the same
// double, so sorting in the page and copying a value out lose nothing. That text takes at most 24
// characters for a double, well within the buffer.
std::string Exact(double v) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// A figure cell: rounded to show, exact in data-value (as in the summary's CSV).
std::string Cell(bool ok, double v, const std::string& why = "") {
    // An infinite or NaN value is treated like a missing one. The empty data-value makes the sort
    // script fall back to the cell's text, and the reason, when there is one, shows as a tooltip.
    if (!ok || !std::isfinite(v))
        return "<td class=\"na\" data-value=\"\"" + (why.empty() ? "" : " title=\"" + DatasetPage::Escape(why) + "\"") +
               ">n/a</td>";
    char shown[48];
    // The sign is printed for gains and losses alike: -12.345678 shows as "-12.35 %" while
    // data-value keeps -12.345678. A value too long for the buffer is cut, not written past its
    // end.
    std::snprintf(shown, sizeof shown, "%+.2f %%", v);
    return "<td class=\"num\" data-value=\"" + Exact(v) + "\">" + shown + "</td>";
}

// The chart's SVG for inline use: without its XML declaration.
std::string Inline(const std::string& svg) {
    // Whatever precedes the root element is dropped, because an XML declaration is not allowed in
    // the middle of an HTML document. Text without an svg tag passes through unchanged.
    const std::size_t start = svg.find("<svg");
    return start == std::string::npos ? svg : svg.substr(start);
}

// Maps the table's column names to chart titles. A name not listed here is returned as it is, so a
// new metric still gets a usable title. The two Butteraugli titles state the direction because
// their curves are drawn as plain distances, not negated.
std::string MetricTitle(const std::string& m) {
    if (m == "psnr_db") return "PSNR (dB)";
    if (m == "ssim_y") return "SSIM-Y";
    if (m == "msssim_y") return "MS-SSIM-Y";
    if (m == "ssimulacra2") return "SSIMULACRA 2.1";
    if (m == "butteraugli_max") return "Butteraugli (max, lower is better)";
    if (m == "butteraugli_3norm") return "Butteraugli (3-norm, lower is better)";
    return m;
}

// The class names are shared with the markup below: Cell writes td.num and td.na, and the warnings
// list uses .warn. Renaming one here means renaming it there.
const char kStyle[] =
    "body{font-family:DejaVu Sans,Arial,Helvetica,sans-serif;margin:2em;color:#222;max-width:1100px}"
    "table{border-collapse:collapse;margin:1em 0}th,td{border:1px solid #ccc;padding:3px 8px;text-align:left}"
    "th{background:#f2f2f2;cursor:pointer}td.num{text-align:right;font-variant-numeric:tabular-nums}"
    "td.na{color:#888}img{image-rendering:pixelated;vertical-align:middle}code{font-size:90%;overflow-wrap:anywhere}dd{"
    "overflow-wrap:anywhere}"
    "figure{margin:1em 0}.warn{color:#8a4b00}svg{max-width:100%;height:auto}";

// Sorts a table by the clicked column: by data-value where every cell has a number,
// else by text; a second click reverses.
const char kScript[] =
    "document.querySelectorAll('table.sortable th').forEach(function(th){th.addEventListener('click',function(){"
    "var table=th.closest('table'),body=table.tBodies[0],i=th.cellIndex,rows=Array.from(body.rows);"
    "var up=th.getAttribute('data-up')!=='1';th.setAttribute('data-up',up?'1':'0');"
    "function key(r){var c=r.cells[i],v=c.getAttribute('data-value');"
    "return v!==null&&v!==''&&!isNaN(+v)?+v:c.textContent;}"
    "rows.sort(function(a,b){var x=key(a),y=key(b);"
    "if(typeof x!==typeof y){return (typeof x==='number'?-1:1)*(up?1:-1);}"
    "return (x<y?-1:x>y?1:0)*(up?1:-1);});"
    "rows.forEach(function(r){body.appendChild(r);});});});";

}  // namespace

// Forwards to the chart's escaping, so HTML text and SVG text follow one set of rules.
std::string DatasetPage::Escape(const std::string& text) { return SvgChart::Escape(text); }

// Needs both pointers of the input set, as they are dereferenced at once. An empty table is fine
// and gives a page with zero pictures. The thumbnails may be incomplete, since a missing one is
// replaced by a dash.
std::string DatasetPage::Render(const Input& in) {
    const DatasetTable& table = *in.table;
    const DatasetSummary::Result& s = *in.summary;
    std::string h =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Sweep over " +
        std::to_string(0) + " pictures</title>\n";
    // The pictures in the table's order.
    std::vector<std::pair<std::string, std::string>> pictures;
    // Holds one entry more than there are pictures, so picture i owns the rows [firstRow[i],
    // firstRow[i + 1]). Five rows a, a, a, b, b give {0, 3, 5}; an empty table gives {0}.
    std::vector<std::size_t> firstRow;  // of each picture, and the end
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        // Name and hash both have to match the previous row for it to count as the same picture.
        // Only the last picture is compared, so a picture's rows must be adjacent in the table;
        // separated rows would start a second entry.
        if (pictures.empty() || pictures.back().first != row[0] || pictures.back().second != row[1]) {
            pictures.emplace_back(row[0], row[1]);
            firstRow.push_back(r);
        }
    }
    firstRow.push_back(table.rows.size());
    // The title was written before the pictures were counted, so its 0 is now swapped for the
    // count. This has to happen while the title is the only place holding that text, before more
    // content is appended.
    h.replace(h.find("0 pictures"), 1, std::to_string(pictures.size()));
    h += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
    h += "<h1>Rate and distortion over " + std::to_string(pictures.size()) + " pictures</h1>\n";
    h += "<p>Codecs: ";
    for (std::size_t i = 0; i < s.codecs.size(); ++i) h += (i ? ", " : "") + Escape(s.codecs[i]);
    h += "; anchor of the BD-rates: <b>" + Escape(s.anchor) + "</b>. " + std::to_string(table.rows.size()) +
         " points.</p>\n";
    // The targets are the section ids written further down, so the two must change together.
    h += "<nav><a href=\"#charts\">Charts</a> | <a href=\"#summary\">Summary</a> | <a href=\"#pictures\">Pictures</a>"
         " | <a href=\"#warnings\">Warnings</a> | <a href=\"#manifest\">Manifest</a></nav>\n";

    // The averaged curves, one chart a metric.
    h += "<section id=\"charts\">\n<h2>Averaged rate-distortion curves</h2>\n<p>At each quality every picture has: "
         "the mean coded bits per pixel against the mean metric over the pictures.</p>\n";
    // A metric gets its figure even when no codec has an averaged curve for it. Empty curves are
    // not handed to the chart.
    for (const std::string& metric : s.metrics) {
        SvgChart chart("Averaged over " + std::to_string(pictures.size()) + " pictures: " + MetricTitle(metric),
                       "coded file (bits per pixel, mean)", MetricTitle(metric));
        for (const DatasetSummary::Curve& c : s.averagedCurves)
            if (c.metric == metric && !c.points.empty()) chart.Add({c.codec, c.points});
        h += "<figure>" + Inline(chart.Render(800, 460)) + "</figure>\n";
    }
    h += "</section>\n";

    // The summary.
    h += "<section id=\"summary\">\n<h2>Summary</h2>\n<p>BD-rate of each codec against " + Escape(s.anchor) +
         " in %: negative means fewer bits for the same quality. PCHIP of log10(bpp) over the metric range both "
         "curves cover (distances negated). Mean and median: over the pictures with a BD-rate, each weighing the "
         "same. Averaged curves: the BD-rate of the curves above.</p>\n";
    h += "<table class=\"sortable\" id=\"summary-table\">\n<thead><tr><th>codec</th><th>metric</th><th>pictures</th>"
         "<th>mean</th><th>median</th><th>min</th><th>min picture</th><th>max</th><th>max picture</th>"
         "<th>averaged curves</th></tr></thead>\n<tbody>\n";
    // With no counted picture the statistics have no meaning, so their cells become n/a. The
    // averaged-curve cell has its own flag, because that comparison can succeed or fail
    // independently of the single pictures. The count column shows "7 of 9" but sorts by 7.
    for (const DatasetSummary::Line& l : s.lines) {
        const bool any = l.counted > 0;
        h += "<tr><td>" + Escape(l.codec) + "</td><td>" + Escape(l.metric) + "</td><td class=\"num\" data-value=\"" +
             std::to_string(l.counted) + "\">" + std::to_string(l.counted) + " of " +
             std::to_string(l.pictures.size()) + "</td>" + Cell(any, l.mean) + Cell(any, l.median) + Cell(any, l.min) +
             "<td>" + Escape(l.minPicture) + "</td>" + Cell(any, l.max) + "<td>" + Escape(l.maxPicture) + "</td>" +
             Cell(l.averagedOk, l.averaged, l.averagedWhy) + "</tr>\n";
    }
    h += "</tbody>\n</table>\n</section>\n";

    // A row a picture.
    h += "<section id=\"pictures\">\n<h2>Pictures</h2>\n<table class=\"sortable\" id=\"picture-table\">\n<thead><tr>"
         "<th>#</th><th>thumbnail</th><th>picture</th><th>SHA-256</th>";
    // The heads follow the order of the summary's lines, and the row loop below walks the same
    // lines, which keeps each figure under its head.
    for (const DatasetSummary::Line& l : s.lines) h += "<th>" + Escape(l.codec) + " " + Escape(l.metric) + "</th>";
    h += "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto& [name, sha] = pictures[i];
        const auto thumb = in.thumbnails.find(sha);
        // Anchors are built from the 1-based position, not from the name, so two pictures with the
        // same name still get distinct link targets. The figures below use the same number in
        // their ids.
        h += "<tr><td class=\"num\" data-value=\"" + std::to_string(i + 1) + "\">" + std::to_string(i + 1) +
             "</td><td>" +
             (thumb == in.thumbnails.end() ? std::string("&ndash;")
                                           : "<img src=\"" + thumb->second + "\" alt=\"" + Escape(name) + "\">") +
             "</td><td><a href=\"#picture-" + std::to_string(i + 1) + "\">" + Escape(name) +
             "</a></td><td><code title=\"" + Escape(sha) + "\">" + Escape(sha.substr(0, 12)) + "</code></td>";
        for (const DatasetSummary::Line& l : s.lines) {
            // A line lists the pictures in the table's order too.
            const DatasetSummary::Picture* p = i < l.pictures.size() ? &l.pictures[i] : nullptr;
            // A line with fewer pictures than the table yields n/a here instead of a read past its
            // end.
            h += p ? Cell(p->ok, p->percent, p->why) : Cell(false, 0.0);
        }
        h += "</tr>\n";
    }
    h += "</tbody>\n</table>\n";
    // Each picture's own curves in the first metric.
    const std::size_t codecCol = table.Column("codec");
    const std::size_t rateCol = table.Column("bpp");
    const std::string metric = s.metrics.empty() ? "" : s.metrics[0];
    // A lookup that finds nothing returns the header's size. The test in the loop below relies on
    // that and leaves the figure with its caption alone when the codec, rate or metric column is
    // missing, so the links from the table still land somewhere.
    const std::size_t metricCol = table.Column(metric);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto& [name, sha] = pictures[i];
        h += "<figure id=\"picture-" + std::to_string(i + 1) + "\"><figcaption>" + std::to_string(i + 1) + ". " +
             Escape(name) + "</figcaption>";
        if (metricCol < table.header.size() && rateCol < table.header.size() && codecCol < table.header.size()) {
            SvgChart chart(name, "coded file (bits per pixel)", MetricTitle(metric));
            for (const std::string& codec : s.codecs) {
                SvgChart::Series series{codec, {}};
                // Scans just this picture's rows, once for each codec. The series thus come in the
                // summary's codec order, and their points keep the table's row order.
                for (std::size_t r = firstRow[i]; r < firstRow[i + 1]; ++r) {
                    const auto& row = table.rows[r];
                    if (row[codecCol] != codec) continue;
                    double x = 0.0;
                    double y = 0.0;
                    // Both values must parse for the point to be kept; an empty or unreadable cell
                    // drops that point and not the whole curve.
                    if (NumberText::ParseReal(row[rateCol], &x) && NumberText::ParseReal(row[metricCol], &y))
                        series.points.emplace_back(x, y);
                }
                if (!series.points.empty()) chart.Add(series);
            }
            h += Inline(chart.Render(640, 380));
        }
        h += "</figure>\n";
    }
    h += "</section>\n";

    h += "<section id=\"warnings\">\n<h2>Warnings</h2>\n";
    if (s.warnings.empty()) {
        h += "<p>None.</p>\n";
    } else {
        h += "<ul class=\"warn\">\n";
        for (const std::string& w : s.warnings) h += "<li>" + Escape(w) + "</li>\n";
        h += "</ul>\n";
    }
    h += "</section>\n";

    const Manifest& m = in.manifest;
    h += "<section id=\"manifest\">\n<h2>Manifest</h2>\n<dl>\n";
    h += "<dt>program</dt><dd>mozaro-cli " + Escape(m.version) +
         (m.commit.empty() ? std::string(" (commit unknown)")
                           : ", commit <code>" + Escape(m.commit) + "</code> (as the build was configured)") +
         "</dd>\n";
    h += "<dt>libraries</dt><dd>" + Escape(m.libraries.empty() ? "none beyond the C++ standard library" : m.libraries) +
         "</dd>\n";
    h += "<dt>command line</dt><dd><code>" + Escape(m.commandLine) + "</code></dd>\n";
    h += "<dt>date</dt><dd>" + Escape(m.date) + "</dd>\n";
    for (const auto& [codec, settings] : m.codecs)
        h += "<dt>codec " + Escape(codec) + "</dt><dd>" + Escape(settings) + "</dd>\n";
    // The entry is left out when there is no quality list, instead of being shown empty.
    if (!m.qualities.empty()) h += "<dt>qualities</dt><dd>" + Escape(m.qualities) + "</dd>\n";
    h += "</dl>\n<table id=\"hashes\">\n<thead><tr><th>picture</th><th>SHA-256</th></tr></thead>\n<tbody>\n";
    // Repeats the hashes in full as visible text, since the picture table shows just the first 12
    // characters and keeps the rest in a tooltip.
    for (const auto& [name, sha] : pictures)
        h += "<tr><td>" + Escape(name) + "</td><td><code>" + Escape(sha) + "</code></td></tr>\n";
    h += "</tbody>\n</table>\n</section>\n";
    // The script comes last because it looks up the tables' heads as soon as it runs; placed in
    // the head of the page it would find none and attach no handlers.
    h += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
    return h;
}
