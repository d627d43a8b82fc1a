/*
 * Tests the tick chooser by itself, then a whole rendered chart, which is read back as plain text
 * and never parsed as XML. Ticks are compared by value, the document by the fragments it must or
 * must not contain.
 */
#include <gtest/gtest.h>

#include <limits>

#include "lab/SvgChart.h"

namespace {

TEST(SvgChartTest, TicksAtRoundNumbersCoveringTheRange) {
    struct Case {
        double lo, hi;
        int target;
        std::vector<double> ticks;
    } cases[] = {
        {0.31, 12.7, 8, {0, 2, 4, 6, 8, 10, 12, 14}},
        {29.5, 54.9, 6, {25, 30, 35, 40, 45, 50, 55}},
        {0.9012, 0.99, 5, {0.9, 0.92, 0.94, 0.96, 0.98, 1.0}},
        {-3, 3, 6, {-3, -2, -1, 0, 1, 2, 3}},
        {1, 50, 8, {0, 10, 20, 30, 40, 50}},
    };
    // The target is a wish, not a count: 0.31 to 12.7 with target 8 gives eight ticks in steps of
    // 2, while 1 to 50 with the same target gives six in steps of 10. The outer ticks may lie
    // beyond the data.
    for (const Case& c : cases) {
        const std::vector<double> got = SvgChart::Ticks(c.lo, c.hi, c.target);
        ASSERT_EQ(got.size(), c.ticks.size()) << c.lo << ".." << c.hi;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.ticks[i], 1e-9);
    }
    // A single value still gets an axis around it.
    EXPECT_GE(SvgChart::Ticks(5, 5, 6).size(), 2u);
}

TEST(SvgChartTest, DocumentHoldsAxesSeriesAndLegend) {
    SvgChart chart("R & D <test>", "rate (bpp)", "PSNR (dB)");
    chart.Add({"dct", {{0.5, 30}, {1, 33}, {2, 36}}});
    // The middle point has an infinite x, so this series adds two marks, not three.
    chart.Add({"wavelet", {{3, 33}, {std::numeric_limits<double>::infinity(), 40}, {6, 38}}});
    const std::string svg = chart.Render(800, 500);
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\"", 0), 0u);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"800\" height=\"500\""),
              std::string::npos);
    EXPECT_NE(svg.find("R &amp; D &lt;test&gt;"), std::string::npos);
    EXPECT_NE(svg.find(">rate (bpp)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">PSNR (dB)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">dct</text>"), std::string::npos);
    EXPECT_NE(svg.find(">wavelet</text>"), std::string::npos);
    // One mark per finite point, plus one per legend entry; the infinite one is left out.
    std::size_t marks = 0;
    for (std::size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) ++marks;
    EXPECT_EQ(marks, 5u + 2u);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
    // Seven characters: the six of the closing tag and the final newline.
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace
