/*
 * Checks the text form of a lab session: that writing and reading are inverse, what reading
 * tolerates, what it refuses, and how files are loaded and hashed. Full() serves two ends: it is a
 * session to reproduce in the round trip, and in the damage test it is the content that a refused
 * read must not touch. Mind the two senses of success: Read returns a problem that tests false
 * when all went well, while Load and HashFile return a Status whose Ok() is true.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "lab/session/LabSessionFile.h"

namespace {

using Kind = LabSessionFile::Problem::Kind;

LabSessionFile Full() {
    LabSessionFile f;
    // Quotes, backslashes, a tab, a newline, a control byte and Chinese in the path.
    f.picture = "/tmp/a \"b\"\\c\td\ne\x01/照片.bmp";
    f.sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // Cosine stands on both sides of a wavelet step, so a reader that grouped or reordered steps
    // by codec would not give this list back.
    f.steps = {{LabStep::Codec::Cosine, 30}, {LabStep::Codec::Wavelet, 1}, {LabStep::Codec::Cosine, 100}};
    // Two of the three steps are in force, so the position has to be written; left out, it would
    // read back as 3.
    f.position = 2;
    f.live = {LabStep::Codec::Wavelet, 45};
    f.liveShown = false;
    f.compare = LabSessionFile::Compare::SideBySide;
    // 2/3 and the divider's 0.1 have no exact binary form, so they come back equal only if enough
    // digits are written. The scroll values add a long fraction and a very small number.
    f.zoom = 2.0 / 3;
    f.scrollX = -12.345678901234567;
    f.scrollY = 1e-7;
    f.divider = 0.1;
    f.msssim = true;
    f.butteraugli = true;
    return f;
}

// Every field comes back exactly, reals to the last bit, and a written file reads back
// as the same text; the defaults do as well.
TEST(LabSessionFileTest, WriteThenReadGivesTheSameSession) {
    for (const LabSessionFile& f : {Full(), [] {
                                        LabSessionFile plain;
                                        plain.picture = "p.bmp";
                                        // The hash must be 64 lower-case hex digits to be read at
                                        // all; which digits they are does not matter here.
                                        plain.sha256 = std::string(64, '0');
                                        return plain;
                                    }(),
                                    [] {
                                        // The window zooms out to 1/64; such a session must open again.
                                        LabSessionFile small = Full();
                                        // 1/64 is 0.015625, just above the 0.015 that
                                        // DamagedFilesAreRefusedWithAReason expects to be refused.
                                        small.zoom = 1.0 / 64;
                                        return small;
                                    }()}) {
        const std::string text = f.Write();
        LabSessionFile back;
        // Starts with an entry so that the check for empty below proves Read clears the list
        // instead of adding to it.
        std::vector<std::string> unknown{"left over"};
        const auto problem = LabSessionFile::Read(text, &back, &unknown);
        ASSERT_FALSE(problem) << problem->Message() << "\n" << text;
        EXPECT_EQ(back, f) << text;
        EXPECT_TRUE(unknown.empty());
        // Comparing the text as well catches a difference that the session's own == might not see.
        EXPECT_EQ(back.Write(), text);
    }
}

// What a person editing the file may write: a byte-order mark, comments, blank lines,
// spaces around the "=", CR LF line ends, keys in any order, no position (all steps in force), and keys
// a later lab may add, which are skipped and named.
TEST(LabSessionFileTest, ToleratesHandEditingAndUnknownKeys) {
    // The first step comes before the picture and the hash, and the second after an unknown key,
    // so neither may depend on what was read before it.
    const std::string text =
        "\xEF\xBB\xBFmozaro-lab-session 1\r\n"
        "# my session\r\n"
        "\r\n"
        "  step=dct:20  \r\n"
        "picture-sha256 =\t" +
        std::string(64, 'a') +
        "\r\n"
        "colour-profile = srgb\r\n"
        "picture = \"x.bmp\"\r\n"
        "step = wavelet:70\r\n"
        "zoom = 4\r\n"
        "later-key = anything at all = here\r\n";
    LabSessionFile f;
    std::vector<std::string> unknown;
    const auto problem = LabSessionFile::Read(text, &f, &unknown);
    ASSERT_FALSE(problem) << problem->Message();
    EXPECT_EQ(f.picture, "x.bmp");
    // ASSERT, not EXPECT: the next line indexes the second step and must not run on a shorter
    // list.
    ASSERT_EQ(f.steps.size(), 2u);
    EXPECT_EQ(f.steps[1], (LabStep{LabStep::Codec::Wavelet, 70}));
    EXPECT_EQ(f.position, 2u);
    EXPECT_EQ(f.zoom, 4.0);
    // Names are listed in file order. The last line holds two "=" signs, and its name shows that
    // the first one divides key from value.
    EXPECT_EQ(unknown, (std::vector<std::string>{"colour-profile", "later-key"}));
}

// A damaged file is refused with its reason and the line of it, and the session given
// to read into is left as it was.
TEST(LabSessionFileTest, DamagedFilesAreRefusedWithAReason) {
    const std::string head =
        "mozaro-lab-session 1\npicture = \"p.bmp\"\npicture-sha256 = " + std::string(64, 'f') + "\n";
    const struct {
        const char* name;
        std::string text;
        Kind kind;
        int line;
    } cases[] = {
        {"empty", "", Kind::NotASession, 0},
        {"other file", "P6\n1 1\n255\n", Kind::NotASession, 1},
        {"magic alone", "mozaro-lab-session\n", Kind::NotASession, 1},
        {"version 0", "mozaro-lab-session 0\n", Kind::NotASession, 1},
        {"version text", "mozaro-lab-session 1.0\n", Kind::NotASession, 1},
        {"newer version", "mozaro-lab-session 2\npicture = \"p\"\n", Kind::NewerVersion, 1},
        {"NUL byte", head + std::string("zoom = fit\0\n", 12), Kind::NotText, 0},
        {"not UTF-8", head + "# caf\xe9\n", Kind::NotText, 0},
        {"overlong UTF-8", head + "# \xc0\xaf\n", Kind::NotText, 0},
        {"line too long", head + "# " + std::string(LabSessionFile::kMaxLine, 'x') + "\n", Kind::NotText, 4},
        {"no equals", head + "zoom fit\n", Kind::NotKeyValue, 4},
        {"no key", head + "= fit\n", Kind::NotKeyValue, 4},
        {"repeated", head + "zoom = 2\nzoom = 3\n", Kind::Repeated, 5},
        {"repeated picture", head + "picture = \"q.bmp\"\n", Kind::Repeated, 4},
        {"picture unquoted", "mozaro-lab-session 1\npicture = p.bmp\n", Kind::BadValue, 2},
        {"picture empty", "mozaro-lab-session 1\npicture = \"\"\n", Kind::BadValue, 2},
        {"picture open quote", "mozaro-lab-session 1\npicture = \"p\\\"\n", Kind::BadValue, 2},
        {"picture bad escape", "mozaro-lab-session 1\npicture = \"p\\q\"\n", Kind::BadValue, 2},
        {"picture NUL escape", "mozaro-lab-session 1\npicture = \"p\\x00\"\n", Kind::BadValue, 2},
        {"picture high escape", "mozaro-lab-session 1\npicture = \"p\\xe9\"\n", Kind::BadValue, 2},
        {"picture raw tab", "mozaro-lab-session 1\npicture = \"p\tq\"\n", Kind::BadValue, 2},
        {"hash short", "mozaro-lab-session 1\npicture-sha256 = abc\n", Kind::BadValue, 2},
        {"hash upper case", "mozaro-lab-session 1\npicture-sha256 = " + std::string(64, 'F') + "\n", Kind::BadValue, 2},
        {"step clamped", head + "step = dct:500\n", Kind::BadValue, 4},
        {"step padded", head + "step = dct:050\n", Kind::BadValue, 4},
        {"step codec", head + "step = jpeg:50\n", Kind::BadValue, 4},
        {"live", head + "live = dct:0\n", Kind::BadValue, 4},
        {"live-shown", head + "live-shown = true\n", Kind::BadValue, 4},
        {"compare", head + "compare = split\n", Kind::BadValue, 4},
        {"zoom small", head + "zoom = 0.015\n", Kind::BadValue, 4},
        {"zoom large", head + "zoom = 33\n", Kind::BadValue, 4},
        {"zoom nan", head + "zoom = nan\n", Kind::BadValue, 4},
        {"scroll one", head + "scroll = 5\n", Kind::BadValue, 4},
        {"scroll far", head + "scroll = 0 2e9\n", Kind::BadValue, 4},
        {"scroll three", head + "scroll = 1 2 3\n", Kind::BadValue, 4},
        {"divider", head + "divider = 1.5\n", Kind::BadValue, 4},
        {"metrics twice", head + "metrics = msssim msssim\n", Kind::BadValue, 4},
        {"metrics unknown", head + "metrics = psnr\n", Kind::BadValue, 4},
        {"position negative", head + "position = -1\n", Kind::BadValue, 4},
        {"position past", head + "step = dct:5\nposition = 2\n", Kind::PositionPastSteps, 5},
        {"no picture", "mozaro-lab-session 1\npicture-sha256 = " + std::string(64, '1') + "\n", Kind::Missing, 0},
        {"no hash", "mozaro-lab-session 1\npicture = \"p\"\n", Kind::Missing, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that one case cannot hide what another did to it.
        LabSessionFile f = Full();
        // The list of unknown keys is left out here; Read can be called without it.
        const auto problem = LabSessionFile::Read(c.text, &f);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->kind, c.kind) << problem->Message();
        EXPECT_EQ(problem->line, c.line) << problem->Message();
        EXPECT_FALSE(problem->Message().empty());
        EXPECT_EQ(f, Full());
    }
    std::string many = head;
    for (std::size_t i = 0; i <= LabSessionFile::kMaxSteps; ++i) many += "step = dct:5\n";
    LabSessionFile f;
    auto problem = LabSessionFile::Read(many, &f);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, Kind::TooManySteps);
    EXPECT_EQ(problem->line, static_cast<int>(4 + LabSessionFile::kMaxSteps));
    // Blank lines are allowed in a session, so size is the one thing wrong with this text: the
    // limit in newlines plus the head.
    problem = LabSessionFile::Read(head + std::string(LabSessionFile::kMaxBytes, '\n'), &f);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, Kind::TooLarge);
}

// The example files (the fuzz target's seeds) read, as written and as edited by hand.
TEST(LabSessionFileTest, ExampleFilesRead) {
    int files = 0;
    // Each entry of the directory is taken for a session file, so a file put there that does not
    // read as one makes this test fail.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(MOZARO_TESTDATA_DIR) + "/labsession")) {
        SCOPED_TRACE(entry.path().string());
        std::string text;
        bool tooLarge = false;
        ASSERT_TRUE(LabSessionFile::Load(entry.path().string(), &text, &tooLarge).Ok());
        LabSessionFile f;
        const auto problem = LabSessionFile::Read(text, &f);
        EXPECT_FALSE(problem) << problem->Message();
        ++files;
    }
    // Without this count an empty directory would pass, as the loop would check nothing.
    EXPECT_GE(files, 2);
}

// The hash is of the file's bytes (the FIPS 180 example "abc"); Load refuses a file
// over the size it takes before keeping it, and says why a file cannot be read.
TEST(LabSessionFileTest, HashAndLoadReadFiles) {
    // The process id keeps test processes that run at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("labsessionfile-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string small = (dir / "abc").string();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before HashFile opens it.
    std::ofstream(small, std::ios::binary) << "abc";
    std::string hex;
    ASSERT_TRUE(LabSessionFile::HashFile(small, &hex).Ok());
    EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string text;
    // Starts as true so that the check below shows Load sets it to false, not merely leaves it
    // alone.
    bool tooLarge = true;
    ASSERT_TRUE(LabSessionFile::Load(small, &text, &tooLarge).Ok());
    EXPECT_EQ(text, "abc");
    EXPECT_FALSE(tooLarge);
    const std::string large = (dir / "large").string();
    // One byte over the limit, the smallest file that has to be refused for its size.
    std::ofstream(large, std::ios::binary) << std::string(LabSessionFile::kMaxBytes + 1, '#');
    EXPECT_FALSE(LabSessionFile::Load(large, &text, &tooLarge).Ok());
    // A Status that is not Ok does not tell the cause by itself; this flag sets a file that is too
    // large apart from one that cannot be read.
    EXPECT_TRUE(tooLarge);
    const Status missing = LabSessionFile::Load((dir / "none").string(), &text, &tooLarge);
    EXPECT_FALSE(missing.Ok());
    // Looks for a part of the message, so the wording around it may change freely.
    EXPECT_NE(missing.Message().find("no such file"), std::string::npos) << missing.Message();
    EXPECT_FALSE(LabSessionFile::HashFile((dir / "none").string(), &hex).Ok());
    std::filesystem::remove_all(dir);
}

}  // namespace
