// The summary across pictures: exact BD-rates where one codec needs a fixed share of
// the anchor's rate, their statistics and the averaged curves; a distance taken the
// right way round; warnings for curves that barely overlap or turn back.

#include <gtest/gtest.h>

#include <cmath>

#include "lab/dataset/DatasetSummary.h"

namespace {

std::string Text(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// Picture `name`: the anchor "a" at rates r(q) = 0.2 q^1.5, codec "b" at k r(q) for the
// same metrics: its BD-rate is exactly (k - 1) x 100 %. PSNR rises with q, the
// Butteraugli distance falls.
void Add(DatasetTable* t, const std::string& name, double k, double psnrShift = 0.0) {
    for (const char* codec : {"a", "b"})
        for (int q = 1; q <= 6; ++q) {
            const double rate = 0.2 * std::pow(q, 1.5) * (codec[0] == 'b' ? k : 1.0);
            const double psnr = 25.0 + 3.0 * q + (codec[0] == 'b' ? psnrShift : 0.0);
            t->rows.push_back({name, "sha-" + name, codec, std::to_string(q), Text(rate), Text(psnr), Text(8.0 / q)});
        }
}

DatasetTable Header() {
    DatasetTable t;
    t.header = {"picture", "sha256", "codec", "quality", "bpp", "psnr_db", "butteraugli_max"};
    return t;
}

TEST(DatasetSummaryTest, StatisticsOfExactBdRates) {
    DatasetTable t = Header();
    Add(&t, "p1", 0.5);
    Add(&t, "p2", 0.8);
    Add(&t, "p3", 0.9);
    DatasetSummary::Result r;
    ASSERT_TRUE(DatasetSummary::Compute(t, {}, &r).Ok());
    EXPECT_EQ(r.anchor, "a");
    ASSERT_EQ(r.lines.size(), 2u);  // b against a in PSNR and in the distance
    EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];
    for (const DatasetSummary::Line& l : r.lines) {
        SCOPED_TRACE(l.metric);
        ASSERT_EQ(l.counted, 3u);
        EXPECT_NEAR(l.pictures[0].percent, -50.0, 1e-9);
        EXPECT_NEAR(l.pictures[1].percent, -20.0, 1e-9);
        EXPECT_NEAR(l.mean, (-50.0 - 20.0 - 10.0) / 3.0, 1e-9);
        EXPECT_NEAR(l.median, -20.0, 1e-9);
        EXPECT_EQ(l.minPicture, "p1");
        EXPECT_EQ(l.maxPicture, "p3");
        EXPECT_NEAR(l.max, -10.0, 1e-9);
        // The averaged curves: the same metrics, b's mean rate (0.5 + 0.8 + 0.9) / 3 of a's.
        ASSERT_TRUE(l.averagedOk) << l.averagedWhy;
        EXPECT_EQ(l.averagedPoints, 6u);
        EXPECT_NEAR(l.averaged, ((0.5 + 0.8 + 0.9) / 3.0 - 1.0) * 100.0, 1e-9);
    }
    // With b as the anchor the signs turn: a needs twice b's rate on p1.
    ASSERT_TRUE(DatasetSummary::Compute(t, {.anchor = "b"}, &r).Ok());
    EXPECT_NEAR(r.lines[0].pictures[0].percent, 100.0, 1e-9);
    // Each form names each figure with its convention.
    const std::string csv = DatasetSummary::Csv(r);
    EXPECT_NE(csv.find("\na,b,psnr_db,picture,100.0000"), std::string::npos) << csv;
    EXPECT_NE(csv.find("equal-weight mean of the 3 per-picture BD-rates"), std::string::npos);
    EXPECT_NE(DatasetSummary::Json(r).find("\"min_picture\": \"p3\""), std::string::npos);
    EXPECT_FALSE(DatasetSummary::Compute(t, {.anchor = "c"}, &r).Ok());
}

TEST(DatasetSummaryTest, EveryDoubtfulPictureIsNamed) {
    DatasetTable t = Header();
    Add(&t, "ok", 0.5);
    Add(&t, "shifted", 0.5, 13.0);  // b's PSNR 13 dB up: overlap 2 dB of a's 15
    Add(&t, "wavy", 0.5);
    // The anchor's PSNR turns back once on "wavy".
    for (auto& row : t.rows)
        if (row[0] == "wavy" && row[2] == "a" && row[3] == "4") row[5] = "30";
    // A picture with one point of b only: refused, named, left out.
    t.rows.push_back({"short", "sha-short", "a", "1", "0.1", "30", "1"});
    DatasetSummary::Result r;
    ASSERT_TRUE(DatasetSummary::Compute(t, {}, &r).Ok());
    std::string all;
    for (const std::string& w : r.warnings) all += w + "\n";
    EXPECT_NE(all.find("shifted: b and a overlap over less than half of a's psnr_db range"), std::string::npos) << all;
    EXPECT_NE(all.find("wavy: the a curve of psnr_db is not monotonic"), std::string::npos) << all;
    EXPECT_NE(all.find("short: no BD-rate of b against a in psnr_db (no points of b)"), std::string::npos) << all;
    EXPECT_EQ(r.lines[0].counted, 3u);
    EXPECT_EQ(r.lines[0].pictures.size(), 4u);
    // The averaged curves need every picture at a quality: "short" leaves them none of b.
    EXPECT_FALSE(r.lines[0].averagedOk);
    EXPECT_NE(DatasetSummary::Table(r).find("warning: shifted:"), std::string::npos);
}

// An empty shard of a set: no codec, so the table must not name an empty anchor.
TEST(DatasetSummaryTest, EmptyTableSaysThereAreNoPoints) {
    DatasetSummary::Result r;
    ASSERT_TRUE(DatasetSummary::Compute(Header(), {}, &r).Ok());
    EXPECT_EQ(DatasetSummary::Table(r), "no points, so no codec to compare\n");
    DatasetTable t = Header();
    t.rows.push_back({"p", "sha-p", "a", "1", "0.1", "30", "1"});
    ASSERT_TRUE(DatasetSummary::Compute(t, {}, &r).Ok());
    EXPECT_EQ(DatasetSummary::Table(r), "no codec to compare with the anchor a\n");
}

}  // namespace
