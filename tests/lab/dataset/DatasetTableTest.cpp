// The table of points as CSV text: quoted names survive, merged parts sort back into a
// run's order, broken files are refused with their line.

#include <gtest/gtest.h>

#include "lab/dataset/DatasetTable.h"

namespace {

TEST(DatasetTableTest, RoundTripQuotingAndOrder) {
    DatasetTable t;
    t.header = {"picture", "sha256", "codec", "quality"};
    t.rows = {{"b, \"odd\"\nname.bmp", "22", "dct", "10"}, {"a.bmp", "11", "dct", "10"}, {"a.bmp", "11", "dct", "5"}};
    const std::string text = t.Text();
    EXPECT_EQ(text.substr(0, 26), "picture,sha256,codec,quali");
    DatasetTable back;
    ASSERT_TRUE(DatasetTable::Parse(text, &back).Ok());
    EXPECT_EQ(back.rows, t.rows);
    back.SortByPicture();
    // By picture, each picture's own rows in the order they came.
    EXPECT_EQ(back.rows[0][3], "10");
    EXPECT_EQ(back.rows[1][3], "5");
    EXPECT_EQ(back.rows[2][0], t.rows[0][0]);
    // \r\n line ends and empty lines are taken.
    ASSERT_TRUE(DatasetTable::Parse("picture,sha256,codec\r\n\r\na,1,dct\r\n", &back).Ok());
    EXPECT_EQ(back.rows, (std::vector<std::vector<std::string>>{{"a", "1", "dct"}}));
    DatasetTable other;
    other.header = {"picture", "sha256", "x"};
    EXPECT_FALSE(back.Append(other).Ok());
}

TEST(DatasetTableTest, BrokenFilesRefused) {
    DatasetTable t;
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"codec,quality\n", "line 1"},
        {"picture,sha256,codec\na,1\n", "line 2 has 2 fields"},
        {"picture,sha256,codec\na,1,\"dct\n", "not closed"},
        {std::string("picture,sha256,codec\na,1,d\0t\n", 30), "NUL"},
    };
    for (const auto& c : cases) {
        const Status s = DatasetTable::Parse(c.text, &t);
        ASSERT_FALSE(s.Ok()) << c.text;
        EXPECT_NE(s.Message().find(c.why), std::string::npos) << s.Message();
    }
}

}  // namespace
