#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/OutputTarget.h"

namespace {

namespace fs = std::filesystem;

class OutputTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mozaro-target-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string At(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

// Whether writing one name would change another is decided by where both lead:
// however a name is spelt (/proc/self/root, /dev/.., ./, a link), and for names that
// do not exist yet (a dangling link among them) by the folder and name they would be
// made under. Outputs written in place (pipes, devices, descriptors) may repeat;
// a file that would be replaced may not be anything else.
TEST_F(OutputTargetTest, NamesAreComparedByWhereTheyLead)
{
    std::ofstream(m_dir / "in.bmp") << "picture";
    std::ofstream(m_dir / "opened.csv") << "";
    fs::create_symlink("in.bmp", m_dir / "alias.bmp");
    fs::create_hard_link(m_dir / "in.bmp", m_dir / "hard.bmp");
    fs::create_symlink("out.bmp", m_dir / "dangling.json");
    fs::create_symlink("sub/../s.csv", m_dir / "winding.json");
    fs::create_directory(m_dir / "sub");
    const int fd = ::open(At("opened.csv").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string devFd = "/dev/fd/" + std::to_string(fd);
    const std::string procFd = "/proc/self/fd/" + std::to_string(fd);
    const std::string root = "/proc/self/root" + m_dir.string();
    const std::string dotdot = "/dev/.." + m_dir.string();

    struct Pair {
        std::string a, b;
        bool same;
    };
    // a is an output; b an input (Overwrites) when it exists, else another output.
    const std::vector<Pair> inputs = {
        {root + "/in.bmp", At("in.bmp"), true},
        {dotdot + "/in.bmp", At("in.bmp"), true},
        {At("alias.bmp"), At("in.bmp"), true},
        {At("hard.bmp"), At("in.bmp"), true},
        {At("./sub/../in.bmp"), At("in.bmp"), true},
        {At("out.bmp"), At("in.bmp"), false},
        {"/dev/null", At("in.bmp"), false},
    };
    for (const Pair& p : inputs) {
        EXPECT_EQ(OutputTarget::Find(p.a).Overwrites(OutputTarget::Find(p.b)), p.same) << p.a << " / " << p.b;
    }
    const std::vector<Pair> outputs = {
        {At("dangling.json"), At("out.bmp"), true},
        {At("winding.json"), At("s.csv"), true},
        {At("dangling.json"), root + "/./out.bmp", true},
        {At("out.bmp"), At("other.bmp"), false},
        {At("in.bmp"), root + "/in.bmp", true},
        {devFd, At("opened.csv"), true},  // one would write into the file the other replaces
        {devFd, procFd, false},           // both write through the descriptor, in turn
        {"/dev/stdout", "/proc/self/fd/1", false},
        {"/dev/null", "/dev/null", false},
        {At("in.bmp"), At("dangling.json"), false},
    };
    for (const Pair& p : outputs) {
        EXPECT_EQ(OutputTarget::Find(p.a).Collides(OutputTarget::Find(p.b)), p.same) << p.a << " / " << p.b;
        EXPECT_EQ(OutputTarget::Find(p.b).Collides(OutputTarget::Find(p.a)), p.same) << p.b << " / " << p.a;
    }
    EXPECT_FALSE(OutputTarget::StandardOutput().Collides(OutputTarget::Find("/dev/stdout")));

    // What the names are taken for.
    const OutputTarget dangling = OutputTarget::Find(At("dangling.json"));
    EXPECT_EQ(dangling.What(), OutputTarget::Kind::Missing);
    EXPECT_EQ(dangling.Path(), At("out.bmp"));
    EXPECT_EQ(OutputTarget::Find(root + "/in.bmp").What(), OutputTarget::Kind::Regular);
    const OutputTarget descriptor = OutputTarget::Find(procFd);
    EXPECT_EQ(descriptor.What(), OutputTarget::Kind::Descriptor);
    EXPECT_EQ(descriptor.Descriptor(), fd);
    ::close(fd);
}

}  // namespace
