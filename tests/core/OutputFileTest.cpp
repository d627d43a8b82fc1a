#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/OutputFile.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const fs::path& path, const std::string& bytes, fs::perms mode = fs::perms(0644))
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    fs::permissions(path, mode);
}

// Runs `check` as a normal user (nobody) in a child process and gives back what it
// returns, or why it could not run.
std::string AsNormalUser(const std::function<std::string()>& check)
{
    int ends[2];
    if (::pipe(ends) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::string result = "cannot become a normal user";
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            result = check();
        }
        const ssize_t ignored = ::write(ends[1], result.data(), result.size());
        static_cast<void>(ignored);
        std::_Exit(0);
    }
    ::close(ends[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

// The table of output names: each is opened, written and abandoned, then written and
// committed, and the file it leads to checked after each. The names are decided by
// what they lead to: /dev/.., /proc/self/root and /dev/shm lead to ordinary files,
// which are replaced only on commit (never truncated first) and follow the rules of
// hard links and write protection; descriptor names of descriptors this process
// opened are written in place at their offset. `foreign`, when not empty, is a file
// in `dir` that belongs to another user and may not be written by this one.
// Returns the cases that went wrong, one a line.
std::string CheckOutputNames(const fs::path& dir, const fs::path& foreign)
{
    std::string failures;
    const auto fail = [&failures](const std::string& label, const std::string& what) {
        failures += label + ": " + what + "\n";
    };
    char shmPattern[] = "/dev/shm/mozaro-output-XXXXXX";
    const bool shm = ::mkdtemp(shmPattern) != nullptr;

    Put(dir / "dotdot.bmp", "old");
    Put(dir / "root.bmp", "old");
    Put(dir / "one.bmp", "old");
    fs::create_hard_link(dir / "one.bmp", dir / "two.bmp");
    Put(dir / "readonly.bmp", "old", fs::perms(0444));
    Put(dir / "opened.bmp", "old");
    Put(dir / "reading.bmp", "old");
    const int writing = ::open((dir / "opened.bmp").c_str(), O_WRONLY | O_APPEND);
    const int reading = ::open((dir / "reading.bmp").c_str(), O_RDONLY);
    const std::string pid = std::to_string(::getpid());

    struct NameCase {
        std::string label;
        std::string path;    // given to Open
        fs::path file;       // what it leads to
        std::string error;   // Open's reason, or empty when it opens
        bool inPlace;
        std::string after;   // the file's bytes after "new" is written and committed
    };
    std::vector<NameCase> cases = {
        {"/dev/..", "/dev/.." + dir.string() + "/dotdot.bmp", dir / "dotdot.bmp", "", false, "new"},
        {"/proc/self/root", "/proc/self/root" + dir.string() + "/root.bmp", dir / "root.bmp", "", false, "new"},
        {"hard link by /dev/..", "/dev/.." + dir.string() + "/two.bmp", dir / "two.bmp",
         "cannot write file: file has other hard links", false, "old"},
        {"no write bit", (dir / "readonly.bmp").string(), dir / "readonly.bmp",
         "cannot write file: file is write-protected", false, "old"},
        {"/dev/fd", "/dev/fd/" + std::to_string(writing), dir / "opened.bmp", "", true, "oldnew"},
        {"/proc/self/fd", "/proc/self/fd/" + std::to_string(writing), dir / "opened.bmp", "", true, "oldnewnew"},
        {"/proc/pid/fd", "/proc/" + pid + "/fd/" + std::to_string(writing), dir / "opened.bmp", "", true,
         "oldnewnewnew"},
        {"read-only descriptor", "/dev/fd/" + std::to_string(reading), dir / "reading.bmp",
         "cannot write file: descriptor " + std::to_string(reading) + " is not open for writing", false, "old"},
    };
    if (shm) {
        Put(fs::path(shmPattern) / "kept.bmp", "old");
        cases.push_back({"/dev/shm", std::string(shmPattern) + "/kept.bmp", fs::path(shmPattern) / "kept.bmp", "",
                         false, "new"});
    }
    if (!foreign.empty()) {
        cases.push_back({"another user's file", foreign.string(), foreign, "cannot write file: file is write-protected",
                         false, Bytes(foreign)});
    }
    for (const NameCase& c : cases) {
        const std::string before = Bytes(c.file);
        {
            OutputFile file;
            const Status opened = file.Open(c.path);
            if (opened.Ok() != c.error.empty() || (!opened.Ok() && opened.Message() != c.error)) {
                fail(c.label, "Open gave '" + opened.Message() + "'");
                continue;
            }
            if (!opened.Ok()) {
                if (Bytes(c.file) != before) {
                    fail(c.label, "a refused name changed the file");
                }
                continue;
            }
            if (file.WritesInPlace() != c.inPlace) {
                fail(c.label, "written in place: " + std::to_string(file.WritesInPlace()));
            }
            if (!c.inPlace) {
                // Abandoned: the file keeps every byte it had.
                if (!file.Write("new", 3).Ok() || Bytes(c.file) != before) {
                    fail(c.label, "the file changed before commit: '" + Bytes(c.file) + "'");
                }
            }
        }
        OutputFile file;
        Status written = file.Open(c.path);
        if (written.Ok()) written = file.Write("new", 3);
        if (written.Ok()) written = file.Commit();
        if (!written.Ok()) {
            fail(c.label, "cannot write: " + written.Message());
        } else if (Bytes(c.file) != c.after) {
            fail(c.label, "holds '" + Bytes(c.file) + "'");
        }
    }
    if (fs::hard_link_count(dir / "one.bmp") != 2) {
        fail("hard link", "the links were split");
    }
    ::close(writing);
    ::close(reading);
    if (shm) {
        fs::remove_all(shmPattern);
    }
    return failures;
}

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mozaro-output-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    bool Empty() const { return fs::is_empty(m_dir); }

    // Opens a temporary for m_dir/out.bmp, writes into it and is ended by `signal`
    // before the file is complete.
    [[noreturn]] void WriteThenDie(bool preferUnnamed, int signal) const
    {
        OutputFile file(preferUnnamed);
        const std::vector<char> bytes(100000, 'x');
        if (!file.Open((m_dir / "out.bmp").string()).Ok() || !file.Write(bytes.data(), bytes.size()).Ok()) {
            std::_Exit(3);
        }
        std::raise(signal);
        std::_Exit(4);  // not reached when the signal ends the process
    }

    fs::path m_dir;
};

// Output names are decided by what they lead to (see CheckOutputNames), for root
// and for a normal user; when the tests run as root the table runs as both.
TEST_F(OutputFileTest, OutputNamesAreDecidedByWhatTheyLeadTo)
{
    EXPECT_EQ(CheckOutputNames(m_dir, {}), "");
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the normal user's run is the one above";
    }
    // The normal user works in a folder of its own; a file of root's in it may not be
    // written by that user, although the folder would let it be replaced.
    const fs::path user = m_dir / "user";
    fs::create_directory(user);
    ASSERT_EQ(::chown(user.c_str(), kNobody, kNobody), 0);
    fs::permissions(m_dir, fs::perms(0711));
    Put(user / "roots.bmp", "root's", fs::perms(0644));
    EXPECT_EQ(AsNormalUser([&] { return CheckOutputNames(user, user / "roots.bmp"); }), "");
    EXPECT_EQ(Bytes(user / "roots.bmp"), "root's");
}

// A replaced file keeps its owner, group and permissions: the user's own, and, when
// root saves over a user's private file, that user's, so the user can still read it.
TEST_F(OutputFileTest, ReplacedFileKeepsItsOwnerGroupAndMode)
{
    struct OwnerCase {
        uid_t owner;
        gid_t group;
        unsigned mode;
    };
    std::vector<OwnerCase> cases = {{::geteuid(), ::getegid(), 0640}, {::geteuid(), ::getegid(), 0604}};
    if (::geteuid() == 0) {
        cases.push_back({kNobody, kNobody, 0600});
        cases.push_back({kNobody, 0, 0660});
    }
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group) + " " + std::to_string(c.mode));
        const fs::path target = m_dir / "kept.bmp";
        Put(target, "old", fs::perms(c.mode));
        ASSERT_EQ(::chown(target.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        OutputFile file;
        Status written = file.Open(target.string());
        if (written.Ok()) written = file.Write("new", 3);
        if (written.Ok()) written = file.Commit();
        ASSERT_TRUE(written.Ok()) << written.Message();
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(Bytes(target), "new");
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        fs::remove(target);
    }
}

// A named temporary is removed when SIGINT, SIGTERM or SIGHUP ends the process, and
// the process still ends by that signal.
TEST_F(OutputFileTest, NamedTemporaryIsRemovedWhenASignalEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(WriteThenDie(false, signal), ::testing::KilledBySignal(signal), "");
        EXPECT_TRUE(Empty());
    }
}

// Where the file system has O_TMPFILE the temporary has no name until it is whole,
// so even SIGKILL leaves nothing.
TEST_F(OutputFileTest, UnnamedTemporaryLeavesNothingAfterSigkill)
{
    const int probe = ::open(m_dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) {
        GTEST_SKIP() << "no O_TMPFILE on this file system";
    }
    ::close(probe);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WriteThenDie(true, SIGKILL), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_TRUE(Empty());
}

// Both kinds of temporary end as the complete target and nothing else; an abandoned
// one leaves nothing.
TEST_F(OutputFileTest, CommitPutsTheFileInPlaceAndAbandonedFilesVanish)
{
    for (bool preferUnnamed : {true, false}) {
        SCOPED_TRACE(preferUnnamed);
        const fs::path target = m_dir / "out.bmp";
        {
            OutputFile file(preferUnnamed);
            Status status = file.Open(target.string());
            ASSERT_TRUE(status.Ok()) << status.Message();
            status = file.Write("abc", 3);
            ASSERT_TRUE(status.Ok()) << status.Message();
        }
        EXPECT_TRUE(Empty());
        OutputFile file(preferUnnamed);
        Status status = file.Open(target.string());
        ASSERT_TRUE(status.Ok()) << status.Message();
        status = file.Write("abc", 3);
        ASSERT_TRUE(status.Ok()) << status.Message();
        status = file.Commit();
        ASSERT_TRUE(status.Ok()) << status.Message();
        EXPECT_EQ(fs::file_size(target), 3u);
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
        fs::remove(target);
    }
}

// A pipe or FIFO whose reader leaves in the middle fails the write with a reason
// instead of ending the process by SIGPIPE (which would take a window's whole
// session with it).
TEST_F(OutputFileTest, ReaderThatLeavesFailsTheWrite)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    OutputFile file;
    const Status opened = file.Open("/dev/fd/" + std::to_string(ends[1]));
    ASSERT_TRUE(opened.Ok()) << opened.Message();
    ::close(ends[1]);
    ::close(ends[0]);
    const Status written = file.Write("abc", 3);
    EXPECT_FALSE(written.Ok());
    EXPECT_EQ(written.Message(), "cannot write file: broken pipe");
}

}  // namespace
