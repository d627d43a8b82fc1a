/*
 * Turns series of points into the text of a complete SVG picture. Rendering first finds the extent
 * of the finite points and marks, then widens it to round ticks, whose outer values become the
 * axis limits. Two small mappings built from those limits place everything that shows data. The
 * elements are appended to one string in painting order, since SVG draws later elements over
 * earlier ones: background, grid, axes, series, marks, legend. Text supplied by the caller is
 * escaped on its way in, and rendering changes nothing in the chart.
 */
#include "lab/SvgChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Six colours a line, then three more for charts of many codecs (the first six stay as
// they were, so charts of few lines keep their colours).
const char* const kColours[] = {"#1f5fa8", "#c8431d", "#2e8b3a", "#8a3fa0", "#b08a00",
                                "#444444", "#0f9aa8", "#d6336c", "#7a5c2e"};

// A coordinate with two decimals.
std::string Coord(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

// A tick label: the fewest decimals the step needs.
std::string Label(double v, double step) {
    // Tries one more decimal until the scaled step is whole: 0.25 gives 0.25, 2.5, then 25, so two
    // decimals. The tolerance absorbs binary rounding, and six decimals is the limit.
    int decimals = 0;
    while (decimals < 6 &&
           std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    // A tiny negative remainder would otherwise be printed as "-0".
    if (std::fabs(v) < step * 1e-9) v = 0.0;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

}  // namespace

std::string SvgChart::Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Each input character is looked at once, so the ampersands added here are not escaped
        // again. Other bytes, those of UTF-8 sequences included, pass through unchanged.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::vector<double> SvgChart::Ticks(double lo, double hi, int target) {
    // A single value gets a range around it, 5 becoming 4.5 to 5.5 and 0 becoming -1 to 1, so that
    // the step and Render's divisions by the axis length do not meet a zero span.
    if (!(hi > lo)) {
        const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
        lo -= pad;
        hi += pad;
    }
    // For 0 to 100 with a target of 8, rough is 12.5 and power 10; 10 is too small, so the step is
    // 20 and six ticks result.
    const double rough = (hi - lo) / std::max(1, target);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= rough) break;
    }
    std::vector<double> ticks;
    // The small addition keeps a limit already on a tick from gaining a spare one below it: 0.3 /
    // 0.1 comes out just under 3 in doubles and would be floored to 2.
    const double first = std::floor(lo / step + 1e-9) * step;
    // The cap of 100 ends the loop even if adding the step no longer changes t.
    for (double t = first; ticks.size() < 100; t += step) {
        // Repeated addition can leave a trace of error where zero is meant, so it is snapped to
        // zero.
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
        if (t >= hi - step * 1e-9) break;
    }
    return ticks;
}

std::string SvgChart::Render(int width, int height) const {
    double xlo = std::numeric_limits<double>::infinity();
    double xhi = -xlo;
    double ylo = xlo;
    double yhi = -xlo;
    for (const Series& s : m_series) {
        for (const auto& [x, y] : s.points) {
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            xlo = std::min(xlo, x);
            xhi = std::max(xhi, x);
            ylo = std::min(ylo, y);
            yhi = std::max(yhi, y);
        }
    }
    for (const Mark& m : m_marks) {
        if (!std::isfinite(m.x) || !std::isfinite(m.y)) continue;
        xlo = std::min(xlo, m.x);
        xhi = std::max(xhi, m.x);
        ylo = std::min(ylo, m.y);
        yhi = std::max(yhi, m.y);
    }
    // Still infinite means that no finite point or mark was found; a unit range then gives an
    // empty chart with ordinary axes.
    if (!std::isfinite(xlo)) {
        xlo = 0.0;
        xhi = 1.0;
        ylo = 0.0;
        yhi = 1.0;
    }
    const std::vector<double> xt = Ticks(xlo, xhi, 8);
    const std::vector<double> yt = Ticks(ylo, yhi, 6);
    const double x0 = xt.front();
    const double x1 = xt.back();
    const double y0 = yt.front();
    const double y1 = yt.back();
    const double xstep = xt.size() > 1 ? xt[1] - xt[0] : 1.0;
    const double ystep = yt.size() > 1 ? yt[1] - yt[0] : 1.0;

    // The plot area inside the margins for the title, the tick labels and the axis titles.
    const double left = 78.0;
    const double right = width - 24.0;
    const double top = 48.0;
    const double bottom = height - 62.0;
    auto px = [&](double x) { return left + (x - x0) / (x1 - x0) * (right - left); };
    // SVG's y grows downwards, so values are subtracted from the bottom edge: at height 500, y0
    // lands on 438 and y1 on 48.
    auto py = [&](double y) { return bottom - (y - y0) / (y1 - y0) * (bottom - top); };

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
           std::to_string(height) + "\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" fill=\"#ffffff\"/>\n";
    svg += "<g font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"13\" fill=\"#222222\">\n";
    svg += "<text x=\"" + Coord(width / 2.0) + "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">" +
           Escape(m_title) + "</text>\n";
    // Grid lines and tick labels.
    svg += "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
    for (double t : xt)
        svg += "<line x1=\"" + Coord(px(t)) + "\" y1=\"" + Coord(top) + "\" x2=\"" + Coord(px(t)) + "\" y2=\"" +
               Coord(bottom) + "\"/>\n";
    for (double t : yt)
        svg += "<line x1=\"" + Coord(left) + "\" y1=\"" + Coord(py(t)) + "\" x2=\"" + Coord(right) + "\" y2=\"" +
               Coord(py(t)) + "\"/>\n";
    svg += "</g>\n";
    for (double t : xt)
        svg += "<text x=\"" + Coord(px(t)) + "\" y=\"" + Coord(bottom + 18) + "\" text-anchor=\"middle\">" +
               Label(t, xstep) + "</text>\n";
    for (double t : yt)
        svg += "<text x=\"" + Coord(left - 8) + "\" y=\"" + Coord(py(t) + 4.5) + "\" text-anchor=\"end\">" +
               Label(t, ystep) + "</text>\n";
    // Axes.
    svg += "<path d=\"M" + Coord(left) + " " + Coord(top) + " V" + Coord(bottom) + " H" + Coord(right) +
           "\" fill=\"none\" stroke=\"#222222\" stroke-width=\"1.2\"/>\n";
    svg += "<text x=\"" + Coord((left + right) / 2) + "\" y=\"" + Coord(height - 18.0) + "\" text-anchor=\"middle\">" +
           Escape(m_xTitle) + "</text>\n";
    // The rotation is about the text's own anchor, so the title stays centred on the plot's height
    // and reads upwards.
    svg += "<text x=\"20\" y=\"" + Coord((top + bottom) / 2) + "\" text-anchor=\"middle\" transform=\"rotate(-90 20 " +
           Coord((top + bottom) / 2) + ")\">" + Escape(m_yTitle) + "</text>\n";
    // The series, then the legend in the top right corner of the plot.
    for (std::size_t i = 0; i < m_series.size(); ++i) {
        // The colour follows the series' index, as in the legend, so a series that is not drawn
        // still uses up its colour. The tenth series starts again with the first colour.
        const char* colour = kColours[i % (sizeof kColours / sizeof kColours[0])];
        std::string path;
        std::string marks;
        for (const auto& [x, y] : m_series[i].points) {
            // A point left out makes no gap: the line joins its finite neighbours directly.
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            path += (path.empty() ? "M" : " L") + Coord(px(x)) + " " + Coord(py(y));
            marks += "<circle cx=\"" + Coord(px(x)) + "\" cy=\"" + Coord(py(y)) + "\" r=\"2.8\"/>\n";
        }
        if (path.empty()) continue;
        // The group's fill colours the circles; the path must override it with none, or the area
        // under the curve would be filled.
        svg += "<g stroke=\"" + std::string(colour) + "\" fill=\"" + colour + "\">\n";
        svg += "<path d=\"" + path + "\" fill=\"none\" stroke-width=\"1.8\"/>\n" + marks + "</g>\n";
    }
    for (const Mark& m : m_marks) {
        if (!std::isfinite(m.x) || !std::isfinite(m.y)) continue;
        svg += "<circle cx=\"" + Coord(px(m.x)) + "\" cy=\"" + Coord(py(m.y)) +
               "\" r=\"6\" fill=\"none\" stroke=\"#222222\" stroke-width=\"1.4\"/>\n";
        svg += "<text x=\"" + Coord(px(m.x) + 8) + "\" y=\"" + Coord(py(m.y) - 8) + "\" font-size=\"11\">" +
               Escape(m.label) + "</text>\n";
    }
    // Wide enough for names of up to 18 characters; longer ones (a library and its
    // version) widen it at about 7 pixels a character of the 13-pixel font.
    std::size_t longest = 0;
    // The length is in bytes, so names with multi-byte characters get a wider box. A name of 20
    // gives 50 + 140 = 190.
    for (const Series& s : m_series) longest = std::max(longest, s.name.size());
    const double lw = longest > 18 ? 50.0 + 7.0 * static_cast<double>(longest) : 170.0;
    const double lh = 10.0 + 20.0 * static_cast<double>(m_series.size());
    // The legend goes into the corner of the plot that covers the fewest points.
    double lx = right - lw - 10.0;
    double ly = top + 10.0;
    int fewest = -1;
    // The order is top right, top left, bottom right, bottom left.
    for (int corner = 0; corner < 4; ++corner) {
        const double cx = corner % 2 == 0 ? right - lw - 10.0 : left + 10.0;
        const double cy = corner < 2 ? top + 10.0 : bottom - lh - 10.0;
        int covered = 0;
        for (const Series& s : m_series)
            for (const auto& [x, y] : s.points) {
                if (!std::isfinite(x) || !std::isfinite(y)) continue;
                // A margin round the box, so that lines near it stay visible too.
                covered += px(x) > cx - 12 && px(x) < cx + lw + 12 && py(y) > cy - 12 && py(y) < cy + lh + 12;
            }
        // Only a strictly smaller count moves the box, so ties keep the earlier corner and a tie
        // among all four leaves it at the top right.
        if (fewest < 0 || covered < fewest) {
            fewest = covered;
            lx = cx;
            ly = cy;
        }
    }
    if (!m_series.empty()) {
        svg += "<rect x=\"" + Coord(lx) + "\" y=\"" + Coord(ly) + "\" width=\"" + Coord(lw) + "\" height=\"" +
               Coord(lh) + "\" fill=\"#ffffff\" fill-opacity=\"0.9\" stroke=\"#bbbbbb\"/>\n";
        for (std::size_t i = 0; i < m_series.size(); ++i) {
            const char* colour = kColours[i % (sizeof kColours / sizeof kColours[0])];
            // Three series make a box 70 high with rows at 15, 35 and 55, which leaves 15 at
            // either end.
            const double cy = ly + 15.0 + 20.0 * static_cast<double>(i);
            svg += "<line x1=\"" + Coord(lx + 10) + "\" y1=\"" + Coord(cy) + "\" x2=\"" + Coord(lx + 36) + "\" y2=\"" +
                   Coord(cy) + "\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
            svg +=
                "<circle cx=\"" + Coord(lx + 23) + "\" cy=\"" + Coord(cy) + "\" r=\"2.8\" fill=\"" + colour + "\"/>\n";
            svg += "<text x=\"" + Coord(lx + 44) + "\" y=\"" + Coord(cy + 4.5) + "\">" + Escape(m_series[i].name) +
                   "</text>\n";
        }
    }
    svg += "</g>\n</svg>\n";
    return svg;
}
