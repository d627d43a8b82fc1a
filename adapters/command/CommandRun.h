#pragma once

#include <string>
#include <vector>

// Runs one outside program without a shell and waits for it, up to a time limit.
// The program is started with posix_spawnp in its own process group, in `folder`
// (a program named by a relative path with a slash is found from this process's
// working folder; one without a slash in PATH),
// with the environment of this process, standard input from /dev/null, standard
// output into `stdoutPath` (created, mode 0600) or to /dev/null when that is empty,
// and standard error captured (its last few kilobytes kept). On the time limit the
// group is sent SIGTERM and, a second later, SIGKILL; once the program has ended,
// whatever it started and left running in its group is killed as well, so nothing
// outlives the run.
class CommandRun {
public:
    struct Result {
        // kLost: it ran, but another part of the process reaped it (SIGCHLD ignored),
        // so how it ended is not known.
        enum Ending { kExited, kKilled, kTimedOut, kNotStarted, kLost } ending = kNotStarted;
        int exitStatus = 0;    // kExited
        int signal = 0;        // kKilled
        std::string startError;  // kNotStarted, kLost: "no such file or directory", ...
        std::string stderrTail;  // the end of what it wrote to standard error

        bool Succeeded() const { return ending == kExited && exitStatus == 0; }
        // The last line of stderrTail that is not blank; empty if none.
        std::string LastErrorLine() const;
    };

    // The bytes of standard error kept.
    static constexpr std::size_t kStderrKept = 4096;

    // `arguments`: the program first. `seconds`: the time limit (positive).
    static Result Run(const std::vector<std::string>& arguments, const std::string& folder,
                      const std::string& stdoutPath, double seconds);
};
