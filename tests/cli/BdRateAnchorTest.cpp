// --bdrate --anchor's numbers on tests/data/csv/codecs.csv, whose curves are made so
// that the answers are known: against jpeg, webp needs 0.8 times the rate for every
// metric value (-20 %) and cmd:mine 1.25 times (+25 %); log10 of the rate is a straight
// line in every metric, which both interpolations follow exactly. cmd:mine has no
// SSIM values.
#include "cli/BdRateAnchor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

// The expected messages below are built from this same string, because errors name a file by the
// path that was passed in.
const std::string kCodecs = std::string(MOZARO_TESTDATA_DIR) + "/csv/codecs.csv";
// This asks for more than the file offers: msssim_y and ssimulacra2 are not among its columns, and
// the test expects them to be left out of the table without an error.
const std::vector<std::string> kAll = {"psnr_db", "ssim_y", "msssim_y", "ssimulacra2", "butteraugli_max",
                                       "butteraugli_3norm"};

TEST(BdRateAnchorTest, EveryCodecAgainstTheAnchorForEachMetricColumn) {
    // Both interpolations must meet the same 1e-9 tolerance, which works because the curves are
    // straight lines in log rate.
    for (const bool pchip : {true, false}) {
        BdRateAnchor::Table table;
        const Status status = BdRateAnchor::Run({kCodecs}, "jpeg", "bpp", kAll, pchip, &table);
        ASSERT_TRUE(status.Ok()) << status.Message();
        // The columns the file has, in --metric's order.
        EXPECT_EQ(table.metrics, (std::vector<std::string>{"psnr_db", "ssim_y", "butteraugli_max", "butteraugli_3norm"}));
        ASSERT_EQ(table.rows.size(), 2u);
        EXPECT_EQ(table.rows[0].codec, "webp");
        EXPECT_EQ(table.rows[1].codec, "cmd:mine");
        // The cells of a row run parallel to table.metrics, so one index serves both.
        for (std::size_t m = 0; m < table.metrics.size(); ++m) {
            const BdRate::Result& webp = table.rows[0].cells[m];
            ASSERT_TRUE(webp.status.Ok()) << table.metrics[m] << ": " << webp.status.Message();
            EXPECT_NEAR(webp.bdRatePercent, -20.0, 1e-9) << table.metrics[m];
            const BdRate::Result& mine = table.rows[1].cells[m];
            // A curve that cannot be compared is refused in its own cell, while Run as a whole
            // still succeeds and the codec's other metrics keep their numbers. The anchor is curve
            // A and the compared codec curve B.
            if (table.metrics[m] == "ssim_y") {
                EXPECT_EQ(mine.status.Message(), "curve B has fewer than 4 usable points");
            } else {
                ASSERT_TRUE(mine.status.Ok()) << table.metrics[m] << ": " << mine.status.Message();
                EXPECT_NEAR(mine.bdRatePercent, 25.0, 1e-9) << table.metrics[m];
            }
        }
        // At the same rate webp is 10 log10(1.25) dB better, and its Butteraugli
        // distance, better lower, log10(1.25) less: the difference keeps the distance's sign.
        ASSERT_TRUE(table.rows[0].cells[0].bdMetric.has_value());
        // That is about +0.969 dB for PSNR in cell 0. Cell 3 is butteraugli_3norm, where webp gets
        // about -0.0969 and cmd:mine the same amount with a plus sign.
        EXPECT_NEAR(*table.rows[0].cells[0].bdMetric, 10 * std::log10(1.25), 1e-9);
        ASSERT_TRUE(table.rows[0].cells[3].bdMetric.has_value());
        EXPECT_NEAR(*table.rows[0].cells[3].bdMetric, -std::log10(1.25), 1e-9);
        EXPECT_NEAR(*table.rows[1].cells[3].bdMetric, std::log10(1.25), 1e-9);
    }
}

// Taking webp as the anchor changes the expected numbers: jpeg needs 1 / 0.8 = 1.25 times its
// rate, so +25 %, and cmd:mine needs 1.25 / 0.8 = 1.5625 times, so +56.25 %.
TEST(BdRateAnchorTest, WritesTheTableCsvAndJson) {
    BdRateAnchor::Table table;
    ASSERT_TRUE(BdRateAnchor::Run({kCodecs}, "webp", "bpp", {"psnr_db", "ssim_y"}, true, &table).Ok());
    const std::string text = BdRateAnchor::Text(table, "bpp", true);
    // The whole text is compared, column padding included. A refused cell shows n/a, and its
    // reason follows in a line below the table.
    EXPECT_EQ(text,
              "BD-rate against webp (PCHIP, bpp), %: negative when the codec needs less rate for the same quality\n"
              "codec         psnr_db       ssim_y\n"
              "jpeg          +25.000      +25.000\n"
              "cmd:mine      +56.250          n/a\n"
              "n/a: cmd:mine, ssim_y: curve B has fewer than 4 usable points\n");
    const std::string csv = BdRateAnchor::Csv(table);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "codec,anchor,metric,bd_rate_percent,bd_metric,refused");
    // The newlines at both ends make this match a complete row. A refused cell leaves both number
    // fields empty and puts the reason in the last one.
    EXPECT_NE(csv.find("\ncmd:mine,webp,ssim_y,,,curve B has fewer than 4 usable points\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\njpeg,webp,psnr_db,25.0"), std::string::npos) << csv;
    const std::string json = BdRateAnchor::Json(table, {kCodecs}, "bpp", true);
    EXPECT_NE(json.find("{\"anchor\": \"webp\", \"rate\": \"bpp\", \"interpolation\": \"pchip\""), std::string::npos);
    EXPECT_NE(json.find("\"metrics\": [\"psnr_db\", \"ssim_y\"]"), std::string::npos);
    // In JSON a refused cell keeps its keys, with null for both numbers, so a reader finds the
    // same fields whether or not the comparison worked.
    EXPECT_NE(json.find("\"ssim_y\": {\"bd_rate_percent\": null, \"bd_metric\": null, \"refused\": \"curve B has fewer"),
              std::string::npos) << json;
}

TEST(BdRateAnchorTest, CodecsFromSeveralFiles) {
    // The anchor in one file, the others in another: the same numbers.
    const std::string dir = testing::TempDir();
    std::ifstream in(kCodecs);
    std::ofstream anchor(dir + "/anchor.csv");
    std::ofstream others(dir + "/others.csv");
    std::ofstream ssim(dir + "/ssim.csv");  // another codec, with fewer columns
    std::string line;
    // The header line goes into both halves, so that either file can be read by itself. The rows
    // are then split by whether they start with "jpeg,", the comma keeping a longer codec name
    // from matching.
    std::getline(in, line);
    anchor << line << '\n';
    others << line << '\n';
    ssim << "codec,bpp,ssim_y\n";
    while (std::getline(in, line)) (line.rfind("jpeg,", 0) == 0 ? anchor : others) << line << '\n';
    // Four points are the fewest that a curve may have, so x can be compared on ssim_y.
    ssim << "x,0.2,0.945\nx,0.4,0.948\nx,0.8,0.951\nx,1.6,0.954\n";
    // Closing writes out what the streams still buffer. Without it Run could read incomplete
    // files, as the streams live until the end of the test.
    anchor.close();
    others.close();
    ssim.close();
    BdRateAnchor::Table table;
    Status status = BdRateAnchor::Run({dir + "/anchor.csv", dir + "/others.csv", dir + "/ssim.csv"}, "jpeg", "bpp",
                                      {"psnr_db", "ssim_y"}, true, &table);
    ASSERT_TRUE(status.Ok()) << status.Message();
    // Rows follow the order of the files and of the codecs within them, without the anchor: webp,
    // cmd:mine, x. The column that ssim.csv lacks costs x its psnr_db cell and nothing else.
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_NEAR(table.rows[0].cells[0].bdRatePercent, -20.0, 1e-9);
    EXPECT_EQ(table.rows[2].codec, "x");
    EXPECT_EQ(table.rows[2].cells[0].status.Message(), "no psnr_db column for x");
    EXPECT_TRUE(table.rows[2].cells[1].status.Ok()) << table.rows[2].cells[1].status.Message();

    // An empty message stands for success, as in the case with x as the anchor: jpeg is there to
    // compare, even though x has no psnr_db.
    struct Case {
        std::vector<std::string> files;
        std::string anchor;
        std::string message;
    };
    const Case cases[] = {
        {{kCodecs, dir + "/others.csv"}, "jpeg", "codec webp is in both " + kCodecs + " and " + dir + "/others.csv; a curve must come from one file"},
        {{dir + "/others.csv"}, "jpeg", "no file holds the anchor jpeg (codecs: webp, cmd:mine)"},
        {{dir + "/anchor.csv"}, "jpeg", "no codec besides the anchor jpeg to compare"},
        {{dir + "/ssim.csv", dir + "/anchor.csv"}, "x", ""},
        {{dir + "/nothing.csv"}, "jpeg", dir + "/nothing.csv: cannot be read"},
    };
    for (const Case& c : cases) {
        status = BdRateAnchor::Run(c.files, c.anchor, "bpp", {"psnr_db", "ssim_y"}, true, &table);
        EXPECT_EQ(status.Message(), c.message) << c.files[0];
    }
    status = BdRateAnchor::Run({dir + "/ssim.csv"}, "x", "bpp", {"psnr_db"}, true, &table);
    EXPECT_EQ(status.Message(), "no codec besides the anchor x to compare");
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // Run opens it. The same holds for the two files written below.
    std::ofstream(dir + "/nocodec.csv") << "bpp,psnr_db\n1,30\n";
    status = BdRateAnchor::Run({dir + "/nocodec.csv"}, "x", "bpp", {"psnr_db"}, true, &table);
    EXPECT_EQ(status.Message(), dir + "/nocodec.csv: no codec and bpp columns (a CSV file as --sweep writes it); "
                                      "for a file with bpp_estimate alone use --rate=estimate");
    std::ofstream(dir + "/nometric.csv") << "codec,bpp\na,1\nb,1\n";
    // When no requested metric is found in the files, the whole run fails, unlike a column missing
    // for one codec, which is refused in its cell.
    status = BdRateAnchor::Run({dir + "/nometric.csv"}, "a", "bpp", {"psnr_db", "ssim_y"}, true, &table);
    EXPECT_EQ(status.Message(), "the files have none of the metric columns psnr_db, ssim_y");
    std::ofstream(dir + "/blank.csv") << "codec,bpp,psnr_db\na,1,30\n,2,31\n";
    status = BdRateAnchor::Run({dir + "/blank.csv"}, "a", "bpp", {"psnr_db"}, true, &table);
    EXPECT_EQ(status.Message(), dir + "/blank.csv: line 3: no codec name");
}

}  // namespace
