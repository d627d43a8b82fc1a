#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "codec/CodecRun.h"
#include "codec/block/CBlockCodec.h"
#include "codec/wavelet/CWaveletCodec.h"
#include "platform/bitmap/BmpReader.h"
#include "platform/bitmap/BmpWriter.h"
#include "tests/cli/CliFolderTest.h"
#include "tests/support/StatusAssert.h"

namespace fs = std::filesystem;

namespace {

class CliTest : public CliFolderTest {
protected:
    CliTest() : CliFolderTest("mozaro-cli-test") {}

    Outcome Run(const std::vector<std::string>& args) { return RunShell("", args, ""); }

    // Runs the runner from sh, with `before` (shell commands ending in ';') ahead of
    // it and `redirect` in place of the default redirection of its standard output.
    Outcome RunShell(const std::string& before, const std::vector<std::string>& args, const std::string& redirect) {
        std::ostringstream command;
        command << before << ' ' << MOZARO_CLI_PATH;
        for (const auto& a : args) command << ' ' << Quote(a);
        if (redirect.empty()) {
            command << " >" << Quote((dir / "stdout").string());
        } else {
            command << ' ' << redirect;
        }
        command << " 2>" << Quote((dir / "stderr").string());
        return Collect(std::system(command.str().c_str()));
    }

    std::vector<std::string> Entries(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A 24-bit picture with gradients and edges, written with the program's own saver.
    fs::path MakePicture(const std::string& name, int w, int h) {
        auto bitmap = Bitmap::Create(w, h);
        const PixelBuffer& px = bitmap->Pixels();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = px.Pixel(x, y);
                p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
                p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
                p[2] = static_cast<std::uint8_t>(((x / 4 + y / 4) % 2) * 200 + 20);
            }
        const fs::path path = dir / name;
        EXPECT_TRUE(Succeeded(BmpWriter::SaveFile(path.string(), px)));
        return path;
    }
};

// The runner's result equals the codecs run in-process in the same order: one block
// codec and one wavelet codec over the loaded picture, as the window holds them.
TEST_F(CliTest, MixedSessionMatchesTheCodecsRunInProcess) {
    // Sessions that start with either codec (a first wavelet step loads its planes in
    // its own pass) and end with either; quality 0 is clamped to 1, 200 to 100. The
    // picture spans several bands of rows, so the output is written while the last
    // pass still runs.
    const std::vector<std::vector<std::string>> sessions = {
        {"dct:50", "wavelet:30", "dct:0", "wavelet:200", "dct:75"},
        {"wavelet:30", "dct:50", "wavelet:20"},
        // One wavelet step, which runs without the codec's planes: from the pixels
        // as loaded in place, or from a copy of them kept while block steps run first.
        {"wavelet:40"},
        {"dct:50", "wavelet:30"},
        {"dct:60", "wavelet:30", "dct:40"},
    };
    const fs::path in = MakePicture("in.bmp", 37, 129);
    const std::string before = ReadAll(in);
    // On 1 thread the file is read before the first step; on 4 (as many as the
    // reader's own) the first step reads its rows itself.
    std::vector<std::pair<std::vector<std::string>, int>> runs;
    for (const auto& steps : sessions)
        for (int threads : {1, 4}) runs.emplace_back(steps, threads);
    for (const auto& [steps, threads] : runs) {
        std::vector<std::string> args = {in.string(), (dir / "out.bmp").string()};
        args.insert(args.end(), steps.begin(), steps.end());
        const Outcome r = RunShell("MOZARO_THREADS=" + std::to_string(threads), args, "");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadAll(in), before);

        auto expected = BmpReader::LoadFile(in.string());
        ASSERT_TRUE(expected.bitmap);
        const PixelBuffer& px = expected.bitmap->Pixels();
        CBlockCodec block(px);
        CWaveletCodec wavelet(px);
        for (const std::string& step : steps) {
            const long long quality = std::stoll(step.substr(step.find(':') + 1));
            if (step.rfind("dct", 0) == 0) {
                CodecRun::RunCosine(block, CodecRun::ClampQuality(quality));
            } else {
                CodecRun::RunWavelet(wavelet, CodecRun::ClampQuality(quality));
            }
        }

        auto got = BmpReader::LoadFile((dir / "out.bmp").string());
        ASSERT_TRUE(got.bitmap) << got.status.Message();
        ASSERT_EQ(got.bitmap->Width(), 37);
        ASSERT_EQ(got.bitmap->Height(), 129);
        const std::size_t bytes = px.stride * static_cast<std::size_t>(px.height);
        EXPECT_EQ(0, std::memcmp(got.bitmap->Pixels().base, px.base, bytes))
            << steps.front() << " ... " << steps.back() << " on " << threads << " threads";
    }
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
    const fs::path in = MakePicture("in.bmp", 4, 4);
    const std::string out = (dir / "out.bmp").string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {in.string()},
        {in.string(), out},
        {in.string(), out, "jpeg:50"},
        {in.string(), out, "dct:"},
        {in.string(), out, "dct:5x"},
        {in.string(), out, "dct:\n50"},  // only digits after the sign
        {in.string(), out, "dct:\t50"},
        {in.string(), out, "dct: 50"},
        {in.string(), out, "dct:50\n"},
        {in.string(), out, "dct:+"},
        {in.string(), out, "dct:+-5"},
        {in.string(), out, "dct:50", "wavelet"},
        {in.string(), in.string(), "dct:50"},  // would overwrite its input
        {in.string(), "", "dct:50"},           // no output to write: refused before the steps run
    };
    for (const auto& args : cases) {
        const Outcome r = Run(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("mozaro-cli:"), std::string::npos);
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(CliTest, UnreadableOrUnwritablePicturesExitWithOneAndLeaveNoOutput) {
    const fs::path text = dir / "notes.bmp";
    std::ofstream(text) << "just some text, not a picture";
    const fs::path good = MakePicture("good.bmp", 5, 3);
    // The output is prepared while the pixels are read: a picture whose pixels end
    // early still leaves nothing, and a bad header is reported before the output.
    const fs::path cut = MakePicture("cut.bmp", 64, 64);
    fs::resize_file(cut, fs::file_size(cut) - 100);
    fs::create_directory(dir / "locked");
    struct Case {
        fs::path input, output;
        std::string reason;
    };
    const Case cases[] = {
        {dir / "missing.bmp", dir / "o1.bmp", "missing.bmp"},
        {text, dir / "o2.bmp", "not a BMP file"},
        {good, dir / "no-such-dir" / "o3.bmp", "o3.bmp"},
        {cut, dir / "o4.bmp", "cut.bmp: truncated"},
        {text, dir / "no-such-dir" / "o5.bmp", "notes.bmp: not a BMP file"},
    };
    for (const Case& c : cases) {
        const Outcome r = Run({c.input.string(), c.output.string(), "dct:50"});
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(c.output));
    }
    if (geteuid() != 0) {  // root writes through permission bits
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        const Outcome r = Run({good.string(), (dir / "locked" / "o.bmp").string(), "wavelet:10"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(fs::is_empty(dir / "locked"));
    }
}

// A valid picture whose codecs do not fit in the memory the process may use is refused
// with a reason, not a crash; a session builds only the codecs its steps use, so under
// the same limit one codec fits where two do not. Sanitizer runtimes reserve far more
// address space than any such limit, so the case only runs in plain builds.
TEST_F(CliTest, OnlyTheCodecsTheStepsUseMustFitInMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#else
    // 27 MB of pixels; each codec 108 MB. One thread: no worker stacks in the limit.
    const fs::path in = MakePicture("big.bmp", 3000, 3000);
    struct Case {
        const char* steps;
        bool fits;
    };
    for (const Case c : {Case{"dct:50 wavelet:50", false}, Case{"dct:50 dct:20", true}, Case{"wavelet:50", true}}) {
        const fs::path out = dir / "out.bmp";
        std::ostringstream command;
        command << "ulimit -v 200000; MOZARO_THREADS=1 exec " << MOZARO_CLI_PATH << ' ' << Quote(in.string()) << ' '
                << Quote(out.string()) << ' ' << c.steps << " 2>" << Quote((dir / "stderr").string());
        const int raw = std::system(command.str().c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.steps;
        EXPECT_EQ(WEXITSTATUS(raw), c.fits ? 0 : 1) << c.steps << ": " << ReadAll(dir / "stderr");
        EXPECT_EQ(fs::exists(out), c.fits) << c.steps;
        if (!c.fits) {
            EXPECT_NE(ReadAll(dir / "stderr").find("picture too large for memory"), std::string::npos)
                << ReadAll(dir / "stderr");
        }
        fs::remove(out);
    }
#endif
}

// A full disk: the output does not fit on a 64 KiB file system. Mounting one needs
// root; elsewhere the case is skipped.
TEST_F(CliTest, FullDiskLeavesNoPartialOutput) {
    const fs::path small = dir / "small-disk";
    fs::create_directory(small);
    const std::string mount = "mount -t tmpfs -o size=64k mozaro-test " + Quote(small.string()) + " 2>/dev/null";
    if (geteuid() != 0 || std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount a small file system here";
    const fs::path in = MakePicture("in.bmp", 200, 200);  // 120 KB of pixels
    const Outcome r = Run({in.string(), (small / "out.bmp").string(), "dct:50"});
    const bool empty = fs::is_empty(small);
    std::system(("umount " + Quote(small.string())).c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("out.bmp"), std::string::npos) << r.err;
    EXPECT_TRUE(empty);
}

TEST_F(CliTest, HelpExplainsTheStepsWithAnExample) {
    const Outcome r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"dct:Q", "wavelet:Q", "1..100", "Example", "Exit status"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST_F(CliTest, HelpThatCannotBeWrittenExitsWithOne) {
    const Outcome r = RunShell("", {"--help"}, ">/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no space left on device"), std::string::npos) << r.err;
}

TEST_F(CliTest, SignedQualitiesAreAccepted) {
    const fs::path in = MakePicture("in.bmp", 4, 4);
    for (const char* step : {"dct:+50", "dct:-5", "wavelet:007"}) {
        const Outcome r = Run({in.string(), (dir / "out.bmp").string(), step});
        EXPECT_EQ(r.status, 0) << step << ": " << r.err;
    }
}

// A symbolic link stays a link: the picture replaces the file it leads to, whose
// temporary is made beside it. A dangling link creates its target.
TEST_F(CliTest, SymlinkedOutputReplacesItsTargetAndStaysALink) {
    const fs::path in = MakePicture("in.bmp", 6, 5);
    ASSERT_EQ(Run({in.string(), (dir / "plain.bmp").string(), "dct:50"}).status, 0);
    fs::create_directory(dir / "real");
    std::ofstream(dir / "real" / "target.bmp") << "old content";
    fs::create_symlink("real/target.bmp", dir / "link.bmp");
    fs::create_symlink("real/new.bmp", dir / "dangling.bmp");
    for (const char* name : {"link.bmp", "dangling.bmp"}) {
        const Outcome r = Run({in.string(), (dir / name).string(), "dct:50"});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
        EXPECT_EQ(ReadAll(dir / name), ReadAll(dir / "plain.bmp")) << name;
    }
    EXPECT_EQ(Entries(dir / "real"), (std::vector<std::string>{"new.bmp", "target.bmp"}));
}

// Replacing a hard-linked file would split the links, and writing it in place would
// leave a partial file on failure: it is refused and both names keep their content.
TEST_F(CliTest, HardLinkedOutputIsRefused) {
    const fs::path in = MakePicture("in.bmp", 6, 5);
    std::ofstream(dir / "one.bmp") << "shared content";
    fs::create_hard_link(dir / "one.bmp", dir / "two.bmp");
    const Outcome r = Run({in.string(), (dir / "two.bmp").string(), "dct:50"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("file has other hard links"), std::string::npos) << r.err;
    EXPECT_EQ(fs::hard_link_count(dir / "one.bmp"), 2u);
    EXPECT_EQ(ReadAll(dir / "two.bmp"), "shared content");
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"in.bmp", "one.bmp", "stderr", "stdout", "two.bmp"}));
}

// Output names are decided by what they lead to, not by how they are spelt, for root
// and for a normal user (as root the table runs as both, each in a folder of its own):
// an ordinary file under /dev/shm or reached through /dev/.. is replaced only when the
// run succeeds (a failing run keeps it whole) and follows the hard-link rule; a
// descriptor the shell opened is written in place at its offset; a file the user may
// not write is refused; /proc/self/cwd leads to the input like any other name.
TEST_F(CliTest, OutputNamesAreDecidedByWhatTheyLeadTo) {
    const fs::path good = MakePicture("in.bmp", 6, 5);
    ASSERT_EQ(Run({good.string(), (dir / "plain.bmp").string(), "dct:50"}).status, 0);
    const std::string picture = ReadAll(dir / "plain.bmp");
    const fs::path cut = MakePicture("cut.bmp", 64, 64);
    fs::resize_file(cut, fs::file_size(cut) - 100);
    fs::permissions(dir, fs::perms(0755));
    constexpr uid_t kNobody = 65534;
    std::vector<uid_t> users = {geteuid()};
    if (geteuid() == 0) users.push_back(kNobody);
    for (const uid_t user : users) {
        SCOPED_TRACE("user " + std::to_string(user));
        const fs::path work = dir / ("work-" + std::to_string(user));
        fs::create_directory(work);
        std::string shm = "/dev/shm/mozaro-cli-XXXXXX";
        const bool haveShm = mkdtemp(shm.data()) != nullptr;
        ASSERT_EQ(chown(work.c_str(), user, user), 0);
        if (haveShm) {
            ASSERT_EQ(chown(shm.c_str(), user, user), 0);
        }
        // A file of root's in the user's folder, and as root a user's private file.
        std::ofstream(work / "roots.bmp") << "old";
        std::ofstream(work / "users.bmp") << "old";
        chmod((work / "users.bmp").c_str(), 0600);
        if (geteuid() == 0) chown((work / "users.bmp").c_str(), kNobody, kNobody);
        const std::string in = good.string();
        struct NameCase {
            std::string before;  // shell commands run first, as the user
            std::vector<std::string> args;
            int status;
            std::string message;
            std::string file;   // in `work`, or a full path
            std::string holds;  // "P" stands for the picture
            std::string redirect = "";
        };
        std::vector<NameCase> cases = {
            {"printf old >x.bmp;", {cut.string(), "/dev/.." + work.string() + "/x.bmp", "dct:50"}, 1, "truncated",
             "x.bmp", "old"},
            {"printf old >x.bmp;", {in, "/dev/.." + work.string() + "/x.bmp", "dct:50"}, 0, "", "x.bmp", "P"},
            {"printf old >y.bmp; ln y.bmp z.bmp;", {in, "/dev/.." + work.string() + "/z.bmp", "dct:50"}, 1,
             "file has other hard links", "z.bmp", "old"},
            {"printf old >ro.bmp; chmod 444 ro.bmp;", {in, "ro.bmp", "dct:50"}, 1, "file is write-protected", "ro.bmp",
             "old"},
            {"printf old >fd.bmp;", {in, "/dev/fd/3", "dct:50"}, 0, "", "fd.bmp", "oldP", "3>>fd.bmp"},
            {"cp " + Quote(in) + " in.bmp;", {"in.bmp", "/proc/self/cwd/in.bmp", "dct:50"}, 2, "same file as INPUT",
             "in.bmp", ReadAll(good)},
        };
        if (haveShm) {
            const std::string kept = shm + "/kept.bmp";
            cases.push_back({"printf old >" + kept + ";", {cut.string(), kept, "dct:50"}, 1, "truncated", kept, "old"});
            cases.push_back({"", {in, kept, "dct:50"}, 0, "", kept, "P"});
        }
        if (user != 0) {
            cases.push_back({"", {in, "roots.bmp", "dct:50"}, 1, "file is write-protected", "roots.bmp", "old"});
        } else {
            cases.push_back({"", {in, "users.bmp", "dct:50"}, 0, "", "users.bmp", "P"});
        }
        for (const NameCase& c : cases) {
            std::ostringstream command;
            command << "cd " << Quote(work.string()) << " && " << c.before << ' ' << MOZARO_CLI_PATH;
            for (const auto& a : c.args) command << ' ' << Quote(a);
            command << ' ' << c.redirect << " >stdout 2>stderr";
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (user != geteuid() && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0))
                    _exit(126);
                execl("/bin/sh", "sh", "-c", command.str().c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            int raw = 0;
            ASSERT_EQ(waitpid(child, &raw, 0), child);
            const std::string err = ReadAll(work / "stderr");
            EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << command.str() << ": " << err;
            EXPECT_NE(err.find(c.message), std::string::npos) << command.str() << ": " << err;
            const fs::path file = c.file[0] == '/' ? fs::path(c.file) : work / c.file;
            std::string holds = c.holds;
            for (std::size_t at; (at = holds.find('P')) != std::string::npos;) holds.replace(at, 1, picture);
            EXPECT_TRUE(ReadAll(file) == holds) << command.str() << ": " << file << " holds " << ReadAll(file).size()
                                                << " bytes";
        }
        // The root's run over a user's private file leaves it the user's.
        struct stat info {};
        ASSERT_EQ(stat((work / "users.bmp").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        if (geteuid() == 0) {
            EXPECT_EQ(info.st_uid, kNobody);
            EXPECT_EQ(info.st_gid, kNobody);
        }
        for (const auto& entry : fs::directory_iterator(work))
            EXPECT_NE(entry.path().filename().string().rfind(".mz", 0), 0u) << entry.path();
        if (haveShm) fs::remove_all(shm);
    }
}

// Devices and FIFOs are written straight into and stay what they are. The FIFO's
// reader is the shell's descriptor 3, opened before the runner starts; the picture
// fits in the pipe's buffer and is copied out afterwards.
TEST_F(CliTest, DevicesAndFifosAreWrittenStraightInto) {
    const fs::path in = MakePicture("in.bmp", 6, 5);
    ASSERT_EQ(Run({in.string(), (dir / "plain.bmp").string(), "dct:50"}).status, 0);
    const std::string expected = ReadAll(dir / "plain.bmp");

    Outcome r = Run({in.string(), "/dev/null", "dct:50"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    r = Run({in.string(), "/dev/stdout", "dct:50"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);

    const fs::path fifo = dir / "fifo.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::ostringstream open;
    open << "exec 3<>" << Quote(fifo.string()) << ';';
    std::ostringstream drain;
    drain << "&& head -c " << expected.size() << " <&3 >" << Quote((dir / "stdout").string());
    r = RunShell(open.str(), {in.string(), fifo.string(), "dct:50"}, drain.str());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_TRUE(fs::is_fifo(fifo));

    // No process reads the FIFO: refused at once instead of waiting for one.
    r = Run({in.string(), fifo.string(), "dct:50"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no process reads it"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A standard output that is a socket (as under inetd or socat) has no name to open:
// /dev/stdout is written through the descriptor itself, and a report printed after
// the picture follows it.
TEST_F(CliTest, StandardOutputThatIsASocketIsWrittenInto) {
    const fs::path in = MakePicture("in.bmp", 6, 5);
    ASSERT_EQ(Run({in.string(), (dir / "plain.bmp").string(), "dct:50"}).status, 0);
    const std::string expected = ReadAll(dir / "plain.bmp");
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        execl(MOZARO_CLI_PATH, MOZARO_CLI_PATH, in.c_str(), "/dev/stdout", "dct:50", "--report",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GT(n, 0);
        received.append(buffer, static_cast<std::size_t>(n));
    }
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(received.substr(0, expected.size()), expected);
    EXPECT_NE(received.find("dct:50", expected.size()), std::string::npos);
}

// Input that is no regular file never blocks the runner: a FIFO without a writer, a
// device and a folder are refused alike.
TEST_F(CliTest, InputThatIsNoRegularFileIsRefused) {
    const fs::path fifo = dir / "fifo.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(dir / "folder.bmp");
    // A socket cannot even be opened by name; it is refused as what it is, before any
    // open (a device may act when opened, so none is).
    const fs::path socketPath = dir / "socket.bmp";
    const int bound = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(bound, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const fs::path& input : {fifo, fs::path("/dev/zero"), dir / "folder.bmp", socketPath}) {
        const Outcome r = Run({input.string(), (dir / "out.bmp").string(), "dct:50"});
        EXPECT_EQ(r.status, 1) << input;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.bmp"));
    }
    close(bound);
}

// The temporary name is short and independent of the output's, so an output name of
// the longest length a folder entry may have works and leaves nothing else behind.
TEST_F(CliTest, OutputNamesOfTheLongestLengthWork) {
    const fs::path in = MakePicture("in.bmp", 6, 5);
    for (std::size_t length : {249u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".bmp";
        const Outcome r = Run({in.string(), (dir / name).string(), "dct:50"});
        EXPECT_EQ(r.status, 0) << length << ": " << r.err;
        EXPECT_TRUE(fs::exists(dir / name));
        fs::remove(dir / name);
    }
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"in.bmp", "stderr", "stdout"}));
}

// Over the file-size limit the write fails with a reason instead of the process
// being ended by SIGXFSZ, and no partial file is left.
TEST_F(CliTest, FileSizeLimitFailsTheWriteCleanly) {
    const fs::path in = MakePicture("in.bmp", 100, 100);  // 30 KB
    const Outcome r = RunShell("ulimit -f 8;", {in.string(), (dir / "out.bmp").string(), "dct:50"}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("file too large"), std::string::npos) << r.err;
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"in.bmp", "stderr", "stdout"}));
}

}  // namespace
