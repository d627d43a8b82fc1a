#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/bitmap/OutputFile.h"

namespace {

namespace fs = std::filesystem;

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
        std::string error;
        const std::vector<char> bytes(100000, 'x');
        if (!file.Open((m_dir / "out.bmp").string(), &error) || !file.Write(bytes.data(), bytes.size(), &error)) {
            std::_Exit(3);
        }
        std::raise(signal);
        std::_Exit(4);  // not reached when the signal ends the process
    }

    fs::path m_dir;
};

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
        std::string error;
        {
            OutputFile file(preferUnnamed);
            ASSERT_TRUE(file.Open(target.string(), &error)) << error;
            ASSERT_TRUE(file.Write("abc", 3, &error)) << error;
        }
        EXPECT_TRUE(Empty());
        OutputFile file(preferUnnamed);
        ASSERT_TRUE(file.Open(target.string(), &error)) << error;
        ASSERT_TRUE(file.Write("abc", 3, &error)) << error;
        ASSERT_TRUE(file.Commit(&error)) << error;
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
    std::string error;
    ASSERT_TRUE(file.Open("/dev/fd/" + std::to_string(ends[1]), &error)) << error;
    ::close(ends[1]);
    ::close(ends[0]);
    EXPECT_FALSE(file.Write("abc", 3, &error));
    EXPECT_EQ(error, "cannot write file: broken pipe");
}

}  // namespace
