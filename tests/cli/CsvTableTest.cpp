// The CSV writer of the lab modes: its plain lines are the bytes --sweep and
// --generations have always written, and a field that would break a line or a column
// is quoted so that a reader still finds the same columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CsvTable.h"

TEST(CsvTableTest, HeaderAndRowsAreCommaJoinedLines) {
    CsvTable table({"codec", "quality", "psnr_db"});
    table.Add({"dct", "50", "inf"});
    table.Add({"wavelet", "7", ""});
    EXPECT_EQ(table.Text(), "codec,quality,psnr_db\ndct,50,inf\nwavelet,7,\n");
}

TEST(CsvTableTest, FieldsThatWouldBreakTheTableAreQuoted) {
    const struct {
        const char* field;
        const char* written;
    } cases[] = {
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"plain text", "plain text"},
        {"", ""},
    };
    for (const auto& c : cases) {
        CsvTable table({"x", "y"});
        table.Add({c.field, "1"});
        EXPECT_EQ(table.Text(), std::string("x,y\n") + c.written + ",1\n") << c.field;
    }
}
