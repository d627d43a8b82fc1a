/*
 * Checks how a command line with {input}, {output} and {quality} placeholders becomes an argument
 * list without a shell. Lines go through Parse, and the parsed command is then questioned with
 * Expand, Program or Uses. Refused lines must give the right reason as well as fail, so a line
 * turned away for another cause is caught.
 */
#include "adapters/command/CommandTemplate.h"

#include <gtest/gtest.h>

namespace {

// Indexed by placeholder: input, output, quality. The input path holds a space, ';' and '$(' so
// that a value split again after substitution would show up as a wrong argument list.
const std::string kValues[CommandTemplate::kPlaceholders] = {"/tmp/in put;$(x).ppm", "out.myc", "75"};

TEST(CommandTemplateTest, SplitsAsDocumented) {
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"enc {input} {output}", {"enc", "/tmp/in put;$(x).ppm", "out.myc"}},
        {"  enc\t -q  {quality}  ", {"enc", "-q", "75"}},
        {"enc --in={input} -q{quality}x", {"enc", "--in=/tmp/in put;$(x).ppm", "-q75x"}},
        {"enc 'a b;$(rm -rf x)' \"c d\"", {"enc", "a b;$(rm -rf x)", "c d"}},
        {"enc 'it''s' a\"b c\"'d'", {"enc", "its", "ab cd"}},
        {"enc '' \"\"", {"enc", "", ""}},
        {"enc 'back\\slash' \"q\\\"x\\\\y\\n\"", {"enc", "back\\slash", "q\"x\\y\\n"}},
        {"enc a\\ b \\;  \\$HOME", {"enc", "a b", ";", "$HOME"}},
        {"enc '{quality}' \"{input}\"", {"enc", "75", "/tmp/in put;$(x).ppm"}},
        {"enc {{quality}} x{{y}}", {"enc", "{quality}", "x{y}"}},
        {"enc a#b x~y", {"enc", "a#b", "x~y"}},
        {"/usr/bin/enc", {"/usr/bin/enc"}},
    };
    for (const Case& c : cases) {
        CommandTemplate command;
        const Status status = CommandTemplate::Parse(c.line, &command);
        ASSERT_TRUE(status.Ok()) << c.line << ": " << status.Message();
        EXPECT_EQ(command.Expand(kValues), c.arguments) << c.line;
        EXPECT_EQ(command.Program(), c.arguments.front());
    }
}

TEST(CommandTemplateTest, NotesThePlaceholdersUsed) {
    CommandTemplate command;
    // Doubled braces stand for literal ones, so {{output}} is plain text and must not count as a
    // use, though the name inside is a known placeholder.
    ASSERT_TRUE(CommandTemplate::Parse("enc {input} '{{output}}'", &command).Ok());
    EXPECT_TRUE(command.Uses(CommandTemplate::kInput));
    EXPECT_FALSE(command.Uses(CommandTemplate::kOutput));
    EXPECT_FALSE(command.Uses(CommandTemplate::kQuality));
}

TEST(CommandTemplateTest, RefusesShellSyntaxAndBadQuoting) {
    struct Case {
        const char* line;
        const char* reason;
    };
    // Quotes do not end a placeholder: in '{input'} the name runs on to the brace, so it is
    // reported with the quote in it. The program word may hold no placeholder, even after a quoted
    // part, as en'c'{quality} shows.
    const Case cases[] = {
        {"", "no command"},
        {"   ", "no command"},
        {"enc 'open", "' is not closed"},
        {"enc \"open", "\" is not closed"},
        {"enc trailing\\", "backslash ends the line"},
        {"enc {nput}", "unknown placeholder {nput}"},
        {"enc {input", "a lone '{'"},
        {"enc input}", "a lone '}'"},
        {"enc '{input'}", "unknown placeholder {input'}"},
        {"enc a ; rm -rf x", "';' is shell syntax"},
        {"enc a | b", "'|' is shell syntax"},
        {"enc > out", "'>' is shell syntax"},
        {"enc $HOME", "'$' is shell syntax"},
        {"enc `x`", "'`' is shell syntax"},
        {"enc *.ppm", "'*' is shell syntax"},
        {"enc a&", "'&' is shell syntax"},
        {"enc $(rm -rf x)", "'$' is shell syntax"},
        {"enc # comment", "'#' at the start of a word"},
        {"enc ~/x", "'~' at the start of a word"},
        {"{input} x", "the program must be a plain name"},
        {"'' x", "the program must be a plain name"},
        {"en'c'{quality}", "the program must be a plain name"},
    };
    for (const Case& c : cases) {
        CommandTemplate command;
        const Status status = CommandTemplate::Parse(c.line, &command);
        ASSERT_FALSE(status.Ok()) << c.line;
        // Only part of the message is matched, so the wording around the reason may change.
        EXPECT_NE(status.Message().find(c.reason), std::string::npos) << c.line << ": " << status.Message();
    }
}

}  // namespace
