// What the command-line tests share: a fresh folder per test for the runner's files,
// shell quoting, a run of mozaro-cli there, and the outcome of a run whose standard
// output and error went to files in that folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

struct Outcome {
    int status;  // the exit status, or -1 when the runner did not exit normally
    std::string err;
    std::string out;
};

// The whole file, or empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& path);

// `s` as one word for sh, single-quoted.
std::string Quote(const std::string& s);

class CliFolderTest : public ::testing::Test {
protected:
    // The folder is /tmp/<prefix>-XXXXXX, removed after the test.
    explicit CliFolderTest(const char* prefix) : m_prefix(prefix) {}

    void SetUp() override;
    void TearDown() override;

    // The outcome of std::system's `raw` status, with the texts of stderr and stdout
    // in the test's folder.
    Outcome Collect(int raw) const;
    // Runs mozaro-cli in the test's folder with `env` ("NAME=VALUE ..." words) before
    // it, its standard output and error to files there.
    Outcome Run(const std::vector<std::string>& args, const std::string& env = "") const;

    std::filesystem::path dir;

private:
    const char* m_prefix;
};
