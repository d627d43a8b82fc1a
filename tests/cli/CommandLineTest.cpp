// The front door: the flag table and the help text cannot drift apart, and each
// mode knows only its own flags.

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "core/Status.h"

namespace {

using Mode = CommandLine::Mode;

// Every "--word" of the help text.
std::set<std::string> FlagsInHelp() {
    // Holds each flag once, however often the help repeats it, and keeps the leading dashes so
    // that the result compares directly with the spelled names in the test below.
    std::set<std::string> flags;
    const std::string& help = CommandLine::HelpText();
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        // The word runs over letters, digits and dashes, so it stops at the "=" before a value:
        // "--diff-mode=abs" gives "--diff-mode".
        std::size_t end = at + 2;
        while (end < help.size() && (std::isalnum(static_cast<unsigned char>(help[end])) || help[end] == '-')) ++end;
        // A bare "--" leaves end at at + 2 and is no flag, so it is skipped.
        if (end > at + 2) flags.insert(help.substr(at, end - at));
        // The loop header searches from at + 2, so this makes the next search start exactly at
        // end. With a flag found at 10 and ending at 21, at becomes 19 and the search resumes at
        // 21. As end is at least at + 2, the subtraction cannot wrap below zero.
        at = end - 2;
    }
    return flags;
}

TEST(CommandLineTest, HelpNamesEveryRegisteredFlagAndNoOther) {
    std::set<std::string> registered;
    for (const CommandLine::Flag& flag : CommandLine::Flags()) {
        const std::string spelled = std::string("--") + flag.name;
        registered.insert(spelled);
        // Written with its value as the table says, where the help shows the flag in use.
        const std::string value = flag.value;
        // A value of "=..." is a placeholder and need not appear literally in the help; such a
        // flag is checked by name alone in the set comparison at the end.
        if (value != "=...") {
            EXPECT_NE(CommandLine::HelpText().find(spelled + value), std::string::npos) << spelled + value;
        }
        EXPECT_NE(flag.modes, 0u) << spelled;
    }
    // Mode names go in without added dashes, unlike the flag names, so ModeNames() has to spell
    // them with "--".
    for (const char* name : CommandLine::ModeNames()) registered.insert(name);
    // Set equality fails both ways: for a registered name the help leaves out, and for a "--word"
    // in the help that nothing registers.
    EXPECT_EQ(FlagsInHelp(), registered);
}

TEST(CommandLineTest, EachModeTakesOnlyItsOwnFlags) {
    // unknown is the first argument the mode refuses, spelled whole with its value, or empty when
    // it takes them all. positional leaves out the mode word and still counts names after a
    // refused flag: "--compare a --csv b" gives 2.
    struct Case {
        Mode mode;
        std::vector<std::string> args;
        std::string unknown;
        std::size_t positional;
    } cases[] = {
        {Mode::Compare, {"--compare", "a", "b", "--json", "--diff=d", "--diff-mode=abs", "--gain=2"}, "", 2},
        {Mode::Compare, {"--compare", "a", "--csv", "b", "--report=x"}, "--csv", 2},
        {Mode::Sweep, {"--sweep", "a", "--codec=dct", "--qualities=1", "--csv", "--json=j", "--svg=s"}, "", 1},
        {Mode::Sweep, {"--sweep", "a", "--count=3"}, "--count=3", 1},
        {Mode::Generations, {"--generations", "a", "dct:5", "--count=3", "--csv=c", "--json", "--svg=s"}, "", 2},
        {Mode::Generations, {"--generations", "a", "dct:5", "--codec=dct"}, "--codec=dct", 2},
        {Mode::BdRate, {"--bdrate", "a", "b", "--metric=ssim_y", "--interp=cubic", "--codec=dct"}, "", 2},
        {Mode::BdRate, {"--bdrate", "a", "b", "--svg=s", "--bogus"}, "--svg=s", 2},
        {Mode::BdRate, {"--bdrate", "a", "--anchor=dct", "--csv", "--json=j", "--bogus"}, "--bogus", 1},
        {Mode::Sweep, {"--sweep", "--", "-x", "a"}, "", 3},  // "--" and one dash are positional
        {Mode::Sweep, {"--sweep", "a", "--target-bpp=1", "--target-metric=psnr:3", "--keep=k"}, "--keep=k", 1},
        {Mode::Code, {"--code", "a", "b", "webp:5", "--keep=k", "--json", "--csv=c", "--metrics=all"}, "", 3},
        {Mode::Code, {"--code", "a", "b", "dct:5", "--svg=s", "--qualities=1"}, "--svg=s", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandLine::ModeOf(c.args), c.mode) << c.args[0];
        // Parsing uses the expected mode, not what ModeOf returned, so a fault in one does not
        // blur the checks of the other.
        const CommandLine::Options o = CommandLine::ParseMode(c.mode, c.args);
        EXPECT_EQ(o.unknown, c.unknown) << c.args[0];
        EXPECT_EQ(o.positional.size(), c.positional) << c.args[0];
    }
    const CommandLine::Options o = CommandLine::ParseMode(Mode::Sweep, {"--sweep", "--csv", "--json=a", "--json=b"});
    EXPECT_TRUE(o.Has("csv"));
    // A flag given without "=" is present but has no value, which is how a bare "--csv" differs
    // from "--csv=file".
    EXPECT_FALSE(o.Value("csv"));
    EXPECT_EQ(o.Value("json"), "b");  // the last one counts
}

TEST(CommandLineTest, RunnerArguments) {
    CommandLine::Runner r;
    // An option may stand between the positional words: they are still taken in order as input,
    // output and steps.
    ASSERT_TRUE(CommandLine::ParseRunner({"in.bmp", "--report=r.json", "out.bmp", "dct:5", "wavelet:500"}, &r).Ok());
    EXPECT_EQ(r.input, "in.bmp");
    EXPECT_EQ(r.output, "out.bmp");
    // A quality above the range is clamped, not refused: wavelet:500 becomes 100.
    EXPECT_EQ(r.steps, (std::vector<LabStep>{{LabStep::Codec::Cosine, 5}, {LabStep::Codec::Wavelet, 100}}));
    EXPECT_TRUE(r.report);
    EXPECT_EQ(r.reportFile, "r.json");
    // An existing file under two names.
    const std::string input = MOZARO_CLI_PATH;
    // Puts "/./" in place of the last slash, so "/b/cli" becomes "/b/./cli": another spelling of
    // one file, which a plain string comparison would miss. The path must contain a slash for this
    // to work.
    const std::string sameInput = input.substr(0, input.rfind('/')) + "/./" + input.substr(input.rfind('/') + 1);
    struct Case {
        std::vector<std::string> args;
        std::string usage;
    } refused[] = {
        {{"in.bmp", "out.bmp"}, "expected INPUT, OUTPUT and at least one STEP"},
        {{"in.bmp", "out.bmp", "dct:5", "--report", "--report=x"}, "--report given twice"},
        {{"in.bmp", "out.bmp", "dct:5", "--report="}, "--report= needs a file (or - for standard output)"},
        {{"in.bmp", "out.bmp", "--csv"}, "bad step '--csv' (expected dct:Q or wavelet:Q)"},
        {{"in.bmp", "", "dct:5"}, "OUTPUT is an empty name"},
        {{input, sameInput, "dct:5"}, "OUTPUT is the same file as INPUT"},
    };
    for (const Case& c : refused) {
        // A new Runner for each case, so nothing a refused parse left behind reaches the next.
        CommandLine::Runner runner;
        const Status parsed = CommandLine::ParseRunner(c.args, &runner);
        EXPECT_FALSE(parsed.Ok());
        // The whole message is compared, so rewording one in ParseRunner means changing the table
        // too.
        EXPECT_EQ(parsed.Message(), c.usage);
    }
    // Help is found after other arguments as well, but only as a whole word, not as the start of a
    // longer one.
    EXPECT_TRUE(CommandLine::WantsHelp({"--sweep", "a", "-h"}));
    EXPECT_FALSE(CommandLine::WantsHelp({"--sweep", "a", "--helpful"}));
}

}  // namespace
