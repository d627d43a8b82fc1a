/*
 * Gives each test its own folder from mkdtemp. Run builds a sh command that enters it and sends
 * the output to files there, and Collect reads those files back beside the decoded wait status.
 */
#include "tests/cli/CliFolderTest.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A quote inside the text closes the word, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q(1, '\'');
    for (char c : s) {
        if (c == '\'') {
            q.append("'\\''");
        } else {
            q.push_back(c);
        }
    }
    q.push_back('\'');
    return q;
}

void CliFolderTest::SetUp() {
    std::string pattern = "/tmp/" + std::string(m_prefix) + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
}

void CliFolderTest::TearDown() {
    std::error_code ec;
    // A test may leave its folder read-only; give it back to the owner first.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
}

Outcome CliFolderTest::Collect(int raw) const {
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(dir / "stderr"), ReadAll(dir / "stdout")};
}

Outcome CliFolderTest::Run(const std::vector<std::string>& args, const std::string& env) const {
    std::ostringstream command;
    // The env text stays unquoted so that sh takes it as assignments for the command, while the
    // arguments are quoted.
    command << "cd " << Quote(dir.string()) << " && " << env << " " << MOZARO_CLI_PATH;
    for (const auto& a : args) command << ' ' << Quote(a);
    command << " >stdout 2>stderr";
    return Collect(std::system(command.str().c_str()));
}
