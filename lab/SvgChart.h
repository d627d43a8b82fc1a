#pragma once

#include <string>
#include <utility>
#include <vector>

// A line chart as a standalone SVG 1.1 document: one line per series with a mark at
// every point, axes with ticks at round numbers and grid lines, axis titles, a title
// and a legend. Meant to be readable at its own size (800 x 500 by default).
class SvgChart {
public:
    struct Series {
        std::string name;
        std::vector<std::pair<double, double>> points;  // (x, y); non-finite ones are left out
    };

    SvgChart(std::string title, std::string xTitle, std::string yTitle)
        : m_title(std::move(title)), m_xTitle(std::move(xTitle)), m_yTitle(std::move(yTitle)) {}

    // A marked point drawn over the series (a ring and its label), e.g. the point of
    // each codec nearest a target rate; the axes cover it too.
    struct Mark {
        double x = 0.0;
        double y = 0.0;
        std::string label;
    };

    void Add(Series series) { m_series.push_back(std::move(series)); }
    void Add(Mark mark) { m_marks.push_back(std::move(mark)); }
    std::string Render(int width = 800, int height = 500) const;

    // Round tick positions covering [lo, hi]: steps of 1, 2 or 5 times a power of ten,
    // about `target` of them; the first tick at or below lo, the last at or above hi.
    static std::vector<double> Ticks(double lo, double hi, int target);
    // Text for SVG and HTML: & < > " escaped.
    static std::string Escape(const std::string& text);

private:
    std::string m_title;
    std::string m_xTitle;
    std::string m_yTitle;
    std::vector<Series> m_series;
    std::vector<Mark> m_marks;
};
