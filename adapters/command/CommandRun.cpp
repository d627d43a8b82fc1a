#include "adapters/command/CommandRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "core/ErrorText.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

void Keep(std::string* tail, const char* data, std::size_t count) {
    tail->append(data, count);
    if (tail->size() > CommandRun::kStderrKept) tail->erase(0, tail->size() - CommandRun::kStderrKept);
}

}  // namespace

std::string CommandRun::Result::LastErrorLine() const {
    std::size_t end = stderrTail.size();
    while (end > 0) {
        while (end > 0 && (stderrTail[end - 1] == '\n' || stderrTail[end - 1] == '\r' || stderrTail[end - 1] == ' ' ||
                           stderrTail[end - 1] == '\t')) {
            --end;
        }
        if (end == 0) break;
        const std::size_t newline = stderrTail.rfind('\n', end - 1);
        const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
        std::string line = stderrTail.substr(begin, end - begin);
        if (!line.empty()) return line;
        end = begin;
    }
    return std::string();
}

CommandRun::Result CommandRun::Run(const std::vector<std::string>& arguments, const std::string& folder,
                                   const std::string& stdoutPath, double seconds) {
    Result result;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.startError = "cannot make a pipe: " + ErrorText::For(errno);
        return result;
    }
    Descriptor readEnd{pipeFds[0]};
    Descriptor writeEnd{pipeFds[1]};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // Its own process group, so that a time limit stops whatever it started too; the
    // signals this process may ignore (SIGPIPE, SIGXFSZ) back to their defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // A program named by a relative path ("bin/enc", "./enc") is found from this
    // process's working folder, as a shell would, not from the private folder the
    // command starts in.
    std::string program = arguments.front();
    if (program.find('/') != std::string::npos && program.front() != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr) program = std::string(cwd) + "/" + program;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int started = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started != 0) {
        result.startError = ErrorText::For(started);
        return result;
    }
    ::close(writeEnd.fd);
    writeEnd.fd = -1;

    const Clock::time_point limit =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::time_point killAt = Clock::time_point::max();
    bool timedOut = false;
    bool pipeOpen = true;
    int status = 0;
    bool ended = false;
    char buffer[4096];
    // A descriptor that becomes readable when the program ends (Linux 5.3 on), so that
    // its end wakes the wait at once; without it the wait looks every 5 ms.
    Descriptor ending{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
    while (!ended) {
        const Clock::time_point before = Clock::now();
        const Clock::time_point next = std::min(timedOut ? killAt : limit, killAt);
        long long wait = next <= before ? 0
                                        : std::chrono::duration_cast<std::chrono::milliseconds>(next - before).count() + 1;
        wait = std::min(wait, ending.fd >= 0 ? 1000LL : 5LL);
        pollfd entries[2];
        nfds_t count = 0;
        if (pipeOpen) entries[count++] = pollfd{readEnd.fd, POLLIN, 0};
        if (ending.fd >= 0) entries[count++] = pollfd{ending.fd, POLLIN, 0};
        if (count == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        } else if (::poll(entries, count, static_cast<int>(wait)) > 0 && pipeOpen && entries[0].revents != 0) {
            const ssize_t got = ::read(readEnd.fd, buffer, sizeof buffer);
            if (got > 0) {
                Keep(&result.stderrTail, buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                pipeOpen = false;
            }
        }
        // Seen without reaping it, so that its process group cannot be a new one's yet
        // when it is killed below.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
            ended = info.si_pid == pid;
        } else if (errno != EINTR) {
            ended = true;  // cannot happen for our own child; do not spin
        }
        const Clock::time_point now = Clock::now();
        if (!ended && !timedOut && now >= limit) {
            timedOut = true;
            ::kill(-pid, SIGTERM);
            killAt = now + std::chrono::seconds(1);
        }
        if (!ended && now >= killAt) {
            ::kill(-pid, SIGKILL);
            killAt = Clock::time_point::max();
        }
    }
    // Whatever it left running in its group goes with it; then what is still in the pipe.
    ::kill(-pid, SIGKILL);
    pid_t reaped;
    while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (reaped != pid) {
        // Someone else reaped it: its end is not known, so it did not succeed.
        result.ending = Result::kLost;
        result.startError = ErrorText::For(errno);
        return result;
    }
    if (pipeOpen) {
        ::fcntl(readEnd.fd, F_SETFL, O_NONBLOCK);
        ssize_t count;
        while ((count = ::read(readEnd.fd, buffer, sizeof buffer)) > 0) Keep(&result.stderrTail, buffer, static_cast<std::size_t>(count));
    }
    if (timedOut) {
        result.ending = Result::kTimedOut;
    } else if (WIFEXITED(status)) {
        result.ending = Result::kExited;
        result.exitStatus = WEXITSTATUS(status);
    } else {
        result.ending = Result::kKilled;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return result;
}
