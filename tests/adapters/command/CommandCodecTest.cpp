/*
 * Runs codecs made from outside commands from end to end. Section text goes through
 * CodecsFile::Parse into definitions, CommandCodec::Create turns these into codecs, and Encode and
 * Decode then start real processes whose files, exit status and running time decide the Status.
 * Most tests use a shell script as both encoder and decoder: its first argument picks how it
 * behaves, and it leaves notes in the file named by MOZARO_TEST_LOG, which the fixture reads back
 * to see arguments, folders and child processes. Environment variables and the SIGCHLD setting
 * belong to the whole process, so these tests must not run at the same time within one process.
 */
#include "adapters/command/CommandCodec.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "adapters/command/CodecsFile.h"
#include "core/Bitmap.h"

namespace {

// A picture with every byte different from its neighbours, so that a flip or a
// swapped channel shows.
std::unique_ptr<Bitmap> Picture(std::int32_t width, std::int32_t height) {
    auto picture = std::make_unique<Bitmap>(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = picture->Pixels().Pixel(x, y);
            // The casts keep the low 8 bits, so larger pictures wrap: at x = 36, y = 20 the first
            // byte is 36 * 7 + 20 = 272, stored as 16. The three formulas differ so that exchanged
            // channels do not compare equal.
            p[0] = static_cast<std::uint8_t>(x * 7 + y);
            p[1] = static_cast<std::uint8_t>(x + y * 13 + 50);
            p[2] = static_cast<std::uint8_t>(x * y + 100);
        }
    }
    return picture;
}

bool SamePixels(const PixelBuffer& a, const PixelBuffer& b) {
    // Must come first: the loop takes its bounds from a alone and would read beyond a smaller b.
    if (a.width != b.width || a.height != b.height) return false;
    for (std::int32_t y = 0; y < a.height; ++y) {
        // Compares only the width * 3 sample bytes of each row, found through Pixel, so nothing is
        // assumed about how far apart the rows lie.
        if (std::memcmp(a.Pixel(0, y), b.Pixel(0, y), static_cast<std::size_t>(a.width) * 3) != 0) return false;
    }
    return true;
}

// The shell script standing in for the user's programs, quoted for a codecs file.
std::string Fake(const std::string& mode) { return std::string("sh '") + MOZARO_FAKE_CODEC + "' " + mode; }

// Builds one codec, named test, from the key lines in body. The extension is already given, so
// body must not repeat it, and it must hold both an encode and a decode line or the parse fails. A
// failed parse is recorded as a test failure and gives null rather than reaching front() on an
// empty list.
std::unique_ptr<ReferenceCodec> Codec(const std::string& body) {
    std::vector<CommandCodecDefinition> definitions;
    const Status status = CodecsFile::Parse("[test]\nextension = .tst\n" + body, "test.ini", &definitions);
    EXPECT_TRUE(status.Ok()) << status.Message();
    if (definitions.size() != 1) return nullptr;
    return std::move(CommandCodec::Create(std::move(definitions)).front());
}

// The same copying script serves both ways, so the coded file is the picture file byte for byte
// and decoding must give back the exact pixels. The unused {quality} is there because an encode
// line without it is refused.
std::string CopyCodec(const std::string& input) {
    return "input = " + input + "\nencode = " + Fake("copy") + " {input} {output} {quality}\ndecode = " + Fake("copy") +
           " {input} {output}\n";
}

// Points MOZARO_TEST_LOG at a fresh file in a fresh folder for the script's notes.
class CommandCodecTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes running side by side out of each
        // other's folders.
        const std::string name = "command-codec-" + std::to_string(::getpid()) + "-" +
                                 testing::UnitTest::GetInstance()->current_test_info()->name();
        // Normalised because tests compare paths under this folder as plain text, where a doubled
        // slash would make equal paths differ.
        m_folder = (std::filesystem::path(testing::TempDir()) / name).lexically_normal().string();
        // Clears what an earlier run that ended abruptly may have left under the same process id,
        // so that old log lines are not counted.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_log = m_folder + "/log";
        setenv("MOZARO_TEST_LOG", m_log.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("MOZARO_TEST_LOG");
        // Set by one test only, but removed here so that it is cleared even when an ASSERT leaves
        // that test early.
        unsetenv("TMPDIR");
        std::filesystem::remove_all(m_folder);
    }
    // The values of the log's lines that start with `key` "=".
    std::vector<std::string> Logged(const std::string& key) const {
        // If no command ever wrote the log, the stream fails to open and the result is an empty
        // list, not an error. Values come in the order they were written, so back() is the latest.
        std::ifstream in(m_log);
        std::vector<std::string> values;
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
        }
        return values;
    }
    // True once the process has gone (or is a zombie that no one reaped yet).
    static bool Gone(pid_t pid) {
        // Polls up to 200 times with 10 ms between tries, about 2 seconds in all, because a killed
        // process does not vanish at once.
        for (int i = 0; i < 200; ++i) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text;
            if (!std::getline(stat, text)) return true;
            // The line reads like "123 (sh) Z 1 ...": the state letter stands two characters after
            // the parenthesis that closes the program's name. The search runs from the end because
            // the name may itself contain parentheses.
            const std::size_t close = text.rfind(')');
            if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z') return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string m_folder;
    std::string m_log;
};

TEST_F(CommandCodecTest, CodesAndDecodesThroughTheCommandsInEitherPictureFormat) {
    const std::unique_ptr<Bitmap> picture = Picture(13, 7);
    for (const char* input : {"ppm", "bmp"}) {
        const std::unique_ptr<ReferenceCodec> codec = Codec(CopyCodec(input));
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec->Name(), "cmd:test");
        EXPECT_EQ(codec->Extension(), ".tst");
        EXPECT_EQ(codec->Knob(42), "quality 42");
        EXPECT_EQ(codec->Library(), "outside command sh");
        EXPECT_NE(codec->Settings().find("copy {input} {output} {quality}"), std::string::npos);
        std::vector<std::uint8_t> file;
        const Status encoded = codec->Encode(picture->Pixels(), 42, 4, &file);
        ASSERT_TRUE(encoded.Ok()) << encoded.Message();
        // The "coded" file is the picture file itself.
        ASSERT_GE(file.size(), 2u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 2), std::string(input) == "ppm" ? "P6" : "BM");
        Bitmap decoded(13, 7);
        const Status status = codec->Decode(file.data(), file.size(), 1, decoded.Pixels());
        ASSERT_TRUE(status.Ok()) << status.Message();
        EXPECT_TRUE(SamePixels(decoded.Pixels(), picture->Pixels())) << input;
    }
    // The last command run was the decoder of the bmp round, whose last argument is {output}. Its
    // name ends in .bmp although no decoded line was given, as the decoded format follows the
    // input's.
    EXPECT_EQ(Logged("arg").back(), Logged("pwd").back() + "/decoded.bmp");
}

TEST_F(CommandCodecTest, TakesStandardOutputWhenTheCommandHasNoOutputFile) {
    // Neither line has {output}, so both the coded file and the decoded picture must be taken from
    // what the script prints. Any change to the bytes on the way, such as treating them as text,
    // would show in the pixels.
    const std::unique_ptr<ReferenceCodec> codec =
        Codec("encode = " + Fake("cat") + " {input} {quality}\ndecode = " + Fake("cat") + " {input}\n");
    const std::unique_ptr<Bitmap> picture = Picture(5, 3);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(codec->Encode(picture->Pixels(), 50, 1, &file).Ok());
    Bitmap decoded(5, 3);
    const Status status = codec->Decode(file.data(), file.size(), 1, decoded.Pixels());
    ASSERT_TRUE(status.Ok()) << status.Message();
    EXPECT_TRUE(SamePixels(decoded.Pixels(), picture->Pixels()));
}

TEST_F(CommandCodecTest, FindsAProgramByARelativePathFromTheWorkingFolder) {
    // The program itself, not through sh: a relative path with a slash means the
    // same file as in a shell started here, though the command runs in its own folder.
    std::string relative = std::filesystem::relative(MOZARO_FAKE_CODEC).string();
    // A script in the current folder would give a bare file name, which is looked up along PATH
    // instead, so "./" is added to keep it a path.
    if (relative.find('/') == std::string::npos) relative = "./" + relative;
    const std::unique_ptr<ReferenceCodec> codec = Codec("encode = '" + relative + "' copy {input} {output} {quality}\n"
                                                        "decode = '" + relative + "' copy {input} {output}\n");
    const std::unique_ptr<Bitmap> picture = Picture(4, 4);
    std::vector<std::uint8_t> file;
    const Status status = codec->Encode(picture->Pixels(), 9, 1, &file);
    EXPECT_TRUE(status.Ok()) << relative << ": " << status.Message();
}

TEST_F(CommandCodecTest, PassesArgumentsVerbatimWithoutAShell) {
    // A temporary folder whose name a shell would split and run, and an argument too.
    const std::string tmp = m_folder + "/a b;$(touch pwned)";
    std::filesystem::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    // Single quotes keep spaces, semicolons and backquotes inside one argument while {quality} is
    // still filled in, "" passes an empty argument, and the backslash joins x and y into "x y".
    const std::unique_ptr<ReferenceCodec> codec =
        Codec("encode = " + Fake("copy") + " {input} {output} 'q={quality};$(touch pwned) `touch pwned`' \"\" x\\ y\n"
              "decode = " + Fake("copy") + " {input} {output}\n");
    const std::unique_ptr<Bitmap> picture = Picture(4, 4);
    std::vector<std::uint8_t> file;
    const Status status = codec->Encode(picture->Pixels(), 9, 1, &file);
    ASSERT_TRUE(status.Ok()) << status.Message();
    const std::vector<std::string> pwd = Logged("pwd");
    // Only Encode is called, so there is exactly one run and pwd[0] is its private folder.
    ASSERT_EQ(pwd.size(), 1u);
    EXPECT_EQ(pwd[0].rfind(tmp + "/mozaro-cmd-", 0), 0u) << pwd[0];
    // Five arguments in the order of the encode line. The temporary folder's own spaces and
    // semicolon end up inside the first two without splitting them.
    const std::vector<std::string> expected = {pwd[0] + "/picture.ppm", pwd[0] + "/coded.tst",
                                               "q=9;$(touch pwned) `touch pwned`", "", "x y"};
    EXPECT_EQ(Logged("arg"), expected);
    EXPECT_EQ(Logged("mode"), std::vector<std::string>{"700"});
    // A shell that ran one of the touch commands would leave this file in its current folder, so
    // the likely places are checked: the test's folder, the temporary folder and the folder the
    // tests run in.
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists(tmp + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    // The private folder is gone, and nothing else was left beside it.
    EXPECT_FALSE(std::filesystem::exists(pwd[0]));
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

TEST_F(CommandCodecTest, ReportsEachWayACommandFails) {
    struct Case {
        std::string encode;
        std::string message;
    };
    // The first case shows that the script's own message is added after the exit status, and its
    // 77 shows that the quality reached the command. The same "nothing" mode appears twice because
    // the outcome depends on {output}: with it no file was written, without it the standard output
    // was empty.
    const Case cases[] = {
        {Fake("fail") + " {input} {output} {quality}", "cmd:test: encoder exited with status 3: cannot code at quality 77"},
        {Fake("nothing") + " {input} {output} {quality}", "cmd:test: encoder wrote no output file"},
        {Fake("empty") + " {input} {output} {quality}", "cmd:test: encoder wrote an empty output file"},
        {Fake("nothing") + " {input} {quality}", "cmd:test: encoder wrote an empty output file"},  // silent standard output
        {Fake("signal") + " {input} {output} {quality}", "cmd:test: encoder was killed by signal 9"},
        {Fake("unknown") + " {input} {output} {quality}",
         "cmd:test: encoder exited with status 64: fake_codec.sh: unknown mode unknown"},
        {"mozaro-no-such-program {input} {quality}",
         "cmd:test: cannot start the encoder mozaro-no-such-program: no such file or directory"},
    };
    const std::unique_ptr<Bitmap> picture = Picture(3, 3);
    for (const Case& c : cases) {
        const std::unique_ptr<ReferenceCodec> codec = Codec("encode = " + c.encode + "\ndecode = " + Fake("copy") + " {input} {output}\n");
        std::vector<std::uint8_t> file;
        const Status status = codec->Encode(picture->Pixels(), 77, 1, &file);
        EXPECT_EQ(status.Message(), c.message) << c.encode;
    }
    // Every run's private folder is gone, failed or not.
    const std::vector<std::string> folders = Logged("pwd");
    // Seven cases but six folders: the program that does not exist never ran, so it logged
    // nothing.
    EXPECT_EQ(folders.size(), 6u);
    for (const std::string& folder : folders) EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

TEST_F(CommandCodecTest, ACommandWhoseEndIsNotSeenFails) {
    // With SIGCHLD ignored the kernel reaps the command itself, and its exit status is
    // lost: that is no success.
    struct sigaction ignore {};
    struct sigaction saved {};
    // Ignoring SIGCHLD makes a later wait fail with "no child processes", the text expected in the
    // message below.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
    const std::unique_ptr<ReferenceCodec> codec = Codec(CopyCodec("ppm"));
    const std::unique_ptr<Bitmap> picture = Picture(3, 3);
    std::vector<std::uint8_t> file;
    const Status status = codec->Encode(picture->Pixels(), 50, 1, &file);
    // Put back before the result is checked, since the setting would otherwise carry over to later
    // tests that need real exit statuses.
    sigaction(SIGCHLD, &saved, nullptr);
    EXPECT_EQ(status.Message(), "cmd:test: encoder's end could not be seen: no child processes");
}

TEST_F(CommandCodecTest, StopsACommandAndItsChildrenAtTheTimeLimit) {
    const std::unique_ptr<ReferenceCodec> codec =
        Codec("timeout = 0.2\nencode = " + Fake("sleep") + " {input} {output} {quality}\ndecode = " + Fake("copy") +
              " {input} {output}\n");
    const std::unique_ptr<Bitmap> picture = Picture(3, 3);
    std::vector<std::uint8_t> file;
    const Status status = codec->Encode(picture->Pixels(), 50, 1, &file);
    EXPECT_EQ(status.Message(), "cmd:test: encoder took longer than its time limit of 0.2 s and was stopped");
    // The script logs the id of a process it started itself. Stopping the script alone would leave
    // that process running, so its end shows that the limit reaches the children as well.
    const std::vector<std::string> child = Logged("child");
    ASSERT_EQ(child.size(), 1u);
    // Gone also accepts a zombie, because an orphaned child is reaped by another process, at a
    // time this test cannot control.
    EXPECT_TRUE(Gone(static_cast<pid_t>(std::stoi(child[0]))));
    EXPECT_FALSE(std::filesystem::exists(Logged("pwd").at(0)));
}

TEST_F(CommandCodecTest, StopsWhatACommandLeavesRunning) {
    const std::unique_ptr<ReferenceCodec> codec =
        Codec("encode = " + Fake("linger") + " {input} {output} {quality}\ndecode = " + Fake("copy") + " {input} {output}\n");
    const std::unique_ptr<Bitmap> picture = Picture(3, 3);
    std::vector<std::uint8_t> file;
    const Status status = codec->Encode(picture->Pixels(), 50, 1, &file);
    // Leaving a process behind is not a failure: the coding succeeds, and the leftover process is
    // stopped all the same.
    ASSERT_TRUE(status.Ok()) << status.Message();
    const std::vector<std::string> child = Logged("child");
    ASSERT_EQ(child.size(), 1u);
    EXPECT_TRUE(Gone(static_cast<pid_t>(std::stoi(child[0]))));
}

TEST_F(CommandCodecTest, RefusesADecodedPictureThatDoesNotFit) {
    struct Case {
        const char* mode;
        const char* message;
    };
    // The "fail" message ends at "quality" with no number, unlike the encoder's "at quality 77",
    // because a decode command has no {quality} to pass on.
    const Case cases[] = {
        {"small", "cmd:test: decoder's picture: PPM picture is 1 x 1, not 3 x 2"},
        {"junk", "cmd:test: the decoder wrote neither a BMP nor a PPM (P6) picture"},
        {"fail", "cmd:test: decoder exited with status 3: cannot code at quality"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<ReferenceCodec> codec =
            Codec("encode = " + Fake("copy") + " {input} {output} {quality}\ndecode = " + Fake(c.mode) + " {input} {output}\n");
        // Any bytes will do, as the modes tried here give their result whatever the coded file
        // holds.
        const std::uint8_t bytes[4] = {1, 2, 3, 4};
        Bitmap out(3, 2);
        EXPECT_EQ(codec->Decode(bytes, sizeof bytes, 1, out.Pixels()).Message(), c.message);
    }
    // A BMP of another size, from a codec whose decoder hands back what it was given.
    const std::unique_ptr<ReferenceCodec> codec = Codec(CopyCodec("bmp"));
    // Four pixels wide against the three of the output below: the copied BMP is well formed, so
    // only the check of its size can refuse it.
    const std::unique_ptr<Bitmap> picture = Picture(4, 2);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(codec->Encode(picture->Pixels(), 50, 1, &file).Ok());
    Bitmap out(3, 2);
    EXPECT_EQ(codec->Decode(file.data(), file.size(), 1, out.Pixels()).Message(), "cmd:test: decoder's picture is 4 x 2, not 3 x 2");
    // A damaged one.
    file.resize(file.size() - 5);
    // The right size this time, so that the missing bytes and not the dimensions are what makes
    // decoding fail.
    Bitmap same(4, 2);
    const Status damaged = codec->Decode(file.data(), file.size(), 1, same.Pixels());
    EXPECT_EQ(damaged.Message().rfind("cmd:test: decoder's picture: ", 0), 0u) << damaged.Message();
}

TEST_F(CommandCodecTest, LoadsTheGivenFileOrTheDefaultOne) {
    const char* saved = getenv("XDG_CONFIG_HOME");
    const std::string xdg = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    std::vector<std::unique_ptr<ReferenceCodec>> codecs;
    // No default file: no codecs, no failure. A given file must be there.
    EXPECT_TRUE(CommandCodec::Load("", &codecs).Ok());
    EXPECT_TRUE(codecs.empty());
    EXPECT_EQ(CommandCodec::Load(m_folder + "/none.ini", &codecs).Message(), m_folder + "/none.ini: no such file or directory");
    std::filesystem::create_directories(m_folder + "/mozaro");
    // CopyCodec supplies input, encode and decode; name and extension are added around it to make
    // a complete section. The stream closes at the end of the statement, so the file is complete
    // before Load reads it.
    std::ofstream(m_folder + "/mozaro/codecs.ini") << "[mine]\n" << CopyCodec("ppm") << "extension = .m\n";
    std::ofstream(m_folder + "/other.ini") << "[a]\n" << CopyCodec("bmp") << "extension = .a\n[b]\n" << CopyCodec("ppm")
                                           << "extension = .b\n";
    ASSERT_TRUE(CommandCodec::Load("", &codecs).Ok());
    ASSERT_TRUE(CommandCodec::Load(m_folder + "/other.ini", &codecs).Ok());
    // Load adds to the list instead of replacing it: one codec from the default file, then two
    // from the given one, in the order of the calls and of the sections.
    ASSERT_EQ(codecs.size(), 3u);
    EXPECT_EQ(codecs[0]->Name(), "cmd:mine");
    EXPECT_EQ(codecs[1]->Name(), "cmd:a");
    EXPECT_EQ(codecs[2]->Extension(), ".b");
    std::ofstream(m_folder + "/mozaro/codecs.ini") << "[mine]\nbogus = 1\n";
    EXPECT_EQ(CommandCodec::Load("", &codecs).Message(), m_folder + "/mozaro/codecs.ini:2: unknown key 'bogus' "
                                                         "(there are encode, decode, input, decoded, extension, timeout, library)");
    if (saved) {
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

// The example of docs/own-codecs.md, run for real where Debian's webp package is.
TEST_F(CommandCodecTest, RunsCwebpAndDwebp) {
    // The && makes the shell's status nonzero as soon as either program is not found, so the test
    // is skipped unless both are there.
    if (::system("command -v cwebp >/dev/null 2>&1 && command -v dwebp >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cwebp or dwebp is not installed (Debian: webp)";
    }
    const std::unique_ptr<Bitmap> picture = Picture(37, 21);
    // The word is used twice in the text below, as the dwebp option (-ppm or -bmp) and as the
    // decoded value, so the format written matches the one expected.
    for (const char* decoded : {"ppm", "bmp"}) {
        std::vector<CommandCodecDefinition> definitions;
        const std::string text = std::string("[webp]\n") +
                                 "encode = cwebp -quiet -q {quality} {input} -o {output}\n"
                                 "decode = dwebp -quiet {input} -" + decoded + " -o {output}\n"
                                 "input = ppm\ndecoded = " + decoded + "\nextension = .webp\ntimeout = 30\n";
        ASSERT_TRUE(CodecsFile::Parse(text, "webp.ini", &definitions).Ok());
        const std::unique_ptr<ReferenceCodec> codec = std::move(CommandCodec::Create(std::move(definitions)).front());
        std::vector<std::uint8_t> low;
        std::vector<std::uint8_t> high;
        Status status = codec->Encode(picture->Pixels(), 10, 1, &low);
        ASSERT_TRUE(status.Ok()) << status.Message();
        ASSERT_TRUE(codec->Encode(picture->Pixels(), 95, 1, &high).Ok());
        ASSERT_GE(low.size(), 12u);
        EXPECT_EQ(std::string(low.begin(), low.begin() + 4), "RIFF");
        EXPECT_LT(low.size(), high.size());
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(codec->Encode(picture->Pixels(), 95, 1, &again).Ok());
        // Coding the same picture twice at one quality must give the same bytes, so nothing that
        // changes from run to run, such as the private folder's name, may get into the file.
        EXPECT_EQ(again, high);
        // Lossy: the higher quality comes closer.
        double error[2] = {0, 0};
        Bitmap out(37, 21);
        for (int i = 0; i < 2; ++i) {
            const std::vector<std::uint8_t>& coded = i == 0 ? low : high;
            status = codec->Decode(coded.data(), coded.size(), 1, out.Pixels());
            ASSERT_TRUE(status.Ok()) << status.Message();
            for (std::int32_t y = 0; y < 21; ++y) {
                for (std::int32_t x = 0; x < 37 * 3; ++x) {
                    // The bytes are promoted to int before the subtraction, so the difference can
                    // be negative without wrapping.
                    const int d = out.Pixels().Pixel(0, y)[x] - picture->Pixels().Pixel(0, y)[x];
                    // Sums the squared differences over 21 rows of 111 samples, 2331 in all. Both
                    // totals cover the same samples, so they can be compared without dividing.
                    error[i] += d * d;
                }
            }
        }
        EXPECT_LT(error[1], error[0]) << decoded;
        // A damaged file: dwebp's own message comes through.
        std::vector<std::uint8_t> damaged(high.begin(), high.begin() + 12);
        status = codec->Decode(damaged.data(), damaged.size(), 1, out.Pixels());
        // Only the start is compared, since the exit status and the text after it are dwebp's own
        // and may differ between its versions.
        EXPECT_EQ(status.Message().rfind("cmd:webp: decoder exited with status", 0), 0u) << status.Message();
    }
}

}  // namespace
