/*
 * Pins down how one resource string carries several texts separated by line feeds, and how a table
 * finds such strings by id. PromptOf and ToolTipOf split a given text, Prompt and ToolTip do the
 * same after a lookup, and Field picks one part by its index.
 */
#include "platform/framework/StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTable, SplitsPromptAndToolTipAtTheFirstLineFeed) {
    struct Case {
        const char* text;
        const char* prompt;
        const char* toolTip;
    };
    // Only the first line feed splits, so "a\nb\nc" keeps the second one inside its tool tip.
    // Without any, the whole text is the prompt.
    const Case cases[] = {
        {"创建新文档\n新建", "创建新文档", "新建"},
        {"打开此文档", "打开此文档", ""},
        {"a\nb\nc", "a", "b\nc"},
        {"\n只有提示", "", "只有提示"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(StringTable::PromptOf(text), QString::fromUtf8(c.prompt)) << c.text;
        EXPECT_EQ(StringTable::ToolTipOf(text), QString::fromUtf8(c.toolTip)) << c.text;
    }
}

TEST(StringTable, LooksUpByIdAndGivesEmptyTextForAMissingId) {
    const StringTable::Entry entries[] = {{1, "一\n二"}, {7, "seven"}};
    const StringTable table(entries);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Prompt(1), QStringLiteral("一"));
    EXPECT_EQ(table.ToolTip(1), QStringLiteral("二"));
    EXPECT_TRUE(table.Contains(7));
    EXPECT_FALSE(table.Contains(8));
    EXPECT_TRUE(table.Text(8).isEmpty());
    EXPECT_TRUE(table.Prompt(8).isEmpty());
}

TEST(StringTable, FieldsOfADocumentStringIncludeEmptyOnes) {
    const QString docString = QStringLiteral("Mozaro\n\nMozaro\n\n\nMozaro.Document\nMozaro.Document");
    const char* const expected[] = {"Mozaro", "", "Mozaro", "", "", "Mozaro.Document", "Mozaro.Document"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(StringTable::Field(docString, i), QString::fromUtf8(expected[i])) << i;
    // Six line feeds make seven fields, 0 to 6. An index outside them gives empty text, just like
    // a field that is empty, so callers cannot tell the two apart.
    EXPECT_TRUE(StringTable::Field(docString, 7).isEmpty());
    EXPECT_TRUE(StringTable::Field(docString, -1).isEmpty());
}

}  // namespace
