/*
 * Checks how text made of [NAME] sections and key = value lines becomes codec definitions, and how
 * the file that holds it is found and read. Parse gets its text directly, along with a label that
 * comes back in each definition's source and at the front of each fault message, so the expected
 * line numbers can be counted in the strings here. Read is then tried on real files in the test's
 * temporary folder. The default path depends on environment variables, which belong to the whole
 * process, so that test saves them first and puts them back at its end.
 */
#include "adapters/command/CodecsFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace {

const char* const kGood =
    "; my codecs\n"
    "# two of them\n"
    "\n"
    "[mycodec]   ; the first\n"
    "encode = myenc --quality {quality} {input} {output}\n"
    "  decode=mydec {input} {output}\n"
    "input = bmp        ; the picture handed to the encoder\n"
    "extension = .myc\n"
    "timeout = 2.5 # seconds\n"
    "library = myenc 1.0\n"
    "[other.codec_2-b]\r\n"
    "encode = enc -q {quality} {input}\r\n"
    "decode = dec {input} {output}\r\n"
    "decoded = bmp\r\n"
    "extension = .o\r\n";

TEST(CodecsFileTest, ReadsEveryKeyAndItsDefaults) {
    std::vector<CommandCodecDefinition> codecs;
    const Status status = CodecsFile::Parse(kGood, "codecs.ini", &codecs);
    ASSERT_TRUE(status.Ok()) << status.Message();
    ASSERT_EQ(codecs.size(), 2u);
    const CommandCodecDefinition& a = codecs[0];
    EXPECT_EQ(a.name, "mycodec");
    EXPECT_EQ(a.encode.Program(), "myenc");
    // The line is kept as written, with its placeholders unfilled, beside the parsed form.
    EXPECT_EQ(a.encodeLine, "myenc --quality {quality} {input} {output}");
    EXPECT_EQ(a.decode.Program(), "mydec");
    EXPECT_EQ(a.input, CommandCodecDefinition::Picture::kBmp);
    EXPECT_EQ(a.decoded, CommandCodecDefinition::Picture::kBmp);  // the input's, unless given
    EXPECT_EQ(a.extension, ".myc");
    EXPECT_EQ(a.timeoutSeconds, 2.5);
    EXPECT_EQ(a.library, "myenc 1.0");
    EXPECT_EQ(a.source, "codecs.ini:4");
    const CommandCodecDefinition& b = codecs[1];
    EXPECT_EQ(b.name, "other.codec_2-b");
    // With no input line the format is PPM. Here decoded is given as bmp, so the two differ,
    // unlike in the first codec, where decoded follows input.
    EXPECT_EQ(b.input, CommandCodecDefinition::Picture::kPpm);
    EXPECT_EQ(b.decoded, CommandCodecDefinition::Picture::kBmp);
    EXPECT_FALSE(b.encode.Uses(CommandTemplate::kOutput));  // its standard output is the file
    EXPECT_EQ(b.timeoutSeconds, 60.0);
    EXPECT_EQ(b.library, "");
}

TEST(CodecsFileTest, RefusesEachFaultWithItsLine) {
    const std::string head = "[c]\nencode = e {quality} {input} {output}\ndecode = d {input} {output}\n";
    struct Case {
        std::string text;
        const char* message;  // after "f.ini:"
    };
    // A fault in a line carries that line's number, while a key that a section lacks carries the
    // number of the section's own line. The case with the NUL byte gives its length, 8, because a
    // string built from a plain literal would end at the NUL and lose the rest.
    const Case cases[] = {
        {"encode = e {input}\n", "1: 'encode' before the first [NAME]"},
        {"[c\n", "1: a section line must be [NAME]"},
        {"[]\n", "1: a codec's name has 1 to 64 characters"},
        {"[" + std::string(65, 'a') + "]\n", "1: a codec's name has 1 to 64 characters"},
        {"[a b]\n", "1: a codec's name has only letters"},
        {"[cmd:x]\n", "1: a codec's name has only letters"},
        {head + "extension = .c\n[c]\n", "5: a second [c]"},
        {head + "extension = .c\nquality = 5\n", "5: unknown key 'quality'"},
        {head + "Extension = .c\n", "4: unknown key 'Extension'"},
        {head + "extension = .c\nextension = .d\n", "5: a second 'extension' in [c]"},
        {head + "just words\n", "4: not a [NAME] or key = value line"},
        {"[c]\nencode = e {input} {output}\n", "2: encode: the command has no {quality}"},
        {"[c]\nencode = e {quality} {output}\n", "2: encode: the command has no {input}"},
        {"[c]\ndecode = d {output}\n", "2: decode: the command has no {input}"},
        {"[c]\ndecode = d {input} {quality}\n", "2: decode: {quality} is not known when decoding"},
        {"[c]\nencode = e {quality} {input} ; a comment\n", "2: encode: ';' is shell syntax"},
        {"[c]\nencode = e {quality} {input} 'x\n", "2: encode: a ' is not closed"},
        {"[c]\nencode = e {quality} {inptu}\n", "2: encode: unknown placeholder {inptu}"},
        {head + "input = png\n", "4: input: png pictures are not handled by this build yet"},
        {head + "input = jpeg\n", "4: input: picture format 'jpeg' is not bmp, ppm or png"},
        {head + "decoded = PPM\n", "4: decoded: picture format 'PPM' is not bmp, ppm or png"},
        {head + "extension = myc\n", "4: extension: 'myc' is not a dot"},
        {head + "extension = .\n", "4: extension: '.' is not a dot"},
        {head + "extension = .a/b\n", "4: extension: '.a/b' has a character"},
        {head + "extension = .c\ntimeout = 0\n", "5: timeout: '0' is not a number of seconds"},
        {head + "extension = .c\ntimeout = -1\n", "5: timeout: '-1'"},
        {head + "extension = .c\ntimeout = 10s\n", "5: timeout: '10s'"},
        {head + "extension = .c\ntimeout = nan\n", "5: timeout: 'nan'"},
        {head + "extension = .c\ntimeout = 86401\n", "5: timeout: '86401'"},
        {head + "extension = .c\ntimeout =\n", "5: timeout: ''"},
        {head + "library = ; nothing\n", "4: library: empty"},
        {head + std::string("x\0y = 1\n", 8), "4: a NUL byte"},
        {head, "1: [c] has no extension line"},
        {"[c]\ndecode = d {input} {output}\nextension = .c\n", "1: [c] has no encode line"},
        {"[a]\nencode = e {quality} {input}\nextension = .c\n[b]\n", "1: [a] has no decode line"},
    };
    for (const Case& c : cases) {
        std::vector<CommandCodecDefinition> codecs;
        const Status status = CodecsFile::Parse(c.text, "f.ini", &codecs);
        ASSERT_FALSE(status.Ok()) << c.text;
        // rfind with position 0 finds the text only at the very start, so this is a prefix test: a
        // message may go on after the part given in the table.
        EXPECT_EQ(status.Message().rfind(std::string("f.ini:") + c.message, 0), 0u) << c.text << "\n -> " << status.Message();
        // Holds even where a complete section came before the fault, as with the second [c]: a
        // failed parse hands over no partial list.
        EXPECT_TRUE(codecs.empty());
    }
}

TEST(CodecsFileTest, FindsTheDefaultFile) {
    const char* savedXdg = getenv("XDG_CONFIG_HOME");
    const char* savedHome = getenv("HOME");
    // Copied before the first setenv, since the pointers from getenv may no longer be valid once
    // the environment changes.
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = savedHome ? savedHome : "";
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(CodecsFile::DefaultPath(), "/x/config/mozaro/codecs.ini");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(CodecsFile::DefaultPath(), "/home/u/.config/mozaro/codecs.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(CodecsFile::DefaultPath(), "/home/u/.config/mozaro/codecs.ini");
    unsetenv("HOME");
    EXPECT_EQ(CodecsFile::DefaultPath(), "");
    // Both variables are unset by now, so one that was not set at the start needs nothing more.
    if (savedXdg) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    if (savedHome) setenv("HOME", home.c_str(), 1);
}

TEST(CodecsFileTest, AMissingDefaultFileIsNoCodecsButAMissingGivenOneFails) {
    const std::string missing = testing::TempDir() + "/no-such-codecs.ini";
    std::vector<CommandCodecDefinition> codecs;
    // The second argument says whether the file must exist. With false a missing file counts as an
    // empty list, with true the same path is an error.
    EXPECT_TRUE(CodecsFile::Read(missing, false, &codecs).Ok());
    EXPECT_TRUE(codecs.empty());
    const Status status = CodecsFile::Read(missing, true, &codecs);
    EXPECT_EQ(status.Message(), missing + ": no such file or directory");

    const std::string path = testing::TempDir() + "/codecs-test.ini";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Read opens it.
    std::ofstream(path) << kGood;
    ASSERT_TRUE(CodecsFile::Read(path, true, &codecs).Ok());
    EXPECT_EQ(codecs.size(), 2u);
    EXPECT_EQ(codecs[0].source, path + ":4");
    // A folder is not a codecs file.
    EXPECT_FALSE(CodecsFile::Read(testing::TempDir(), false, &codecs).Ok());
}

}  // namespace
