#include "core/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/OutputTarget.h"
#include "core/ErrorText.h"

namespace {

// ---- removing named temporaries when a signal ends the process ----------------------

// A fixed table, so that the handler only reads memory and calls unlink. A slot is
// free (0), being filled (1) or holds a name (2). Names longer than a slot are not
// registered; such a path is longer than the system accepts anyway.
constexpr int kSlots = 8;
constexpr std::size_t kSlotPath = 4096;

struct CleanupSlot {
    std::atomic<int> state{0};
    char path[kSlotPath];
};

CleanupSlot g_slots[kSlots];

extern "C" void RemoveTemporariesAndEnd(int signal)
{
    for (CleanupSlot& slot : g_slots) {
        if (slot.state.load() == 2) {
            ::unlink(slot.path);
        }
    }
    // Then end as the signal asks: with the default action restored, the re-raised
    // signal is delivered as soon as this handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installed once per process, at the first Open. A signal that the program ignores
// or handles itself is left alone (nohup's ignored SIGHUP stays ignored).
void InstallSignalHandling()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
                current.sa_handler != SIG_DFL) {
                continue;
            }
            struct sigaction action {};
            action.sa_handler = RemoveTemporariesAndEnd;
            sigemptyset(&action.sa_mask);
            sigaddset(&action.sa_mask, SIGINT);
            sigaddset(&action.sa_mask, SIGTERM);
            sigaddset(&action.sa_mask, SIGHUP);
            ::sigaction(signal, &action, nullptr);
        }
        // Past the file-size limit a write then fails with EFBIG, and into a pipe or
        // FIFO whose reader has gone with EPIPE; both are reported instead of ending
        // the process (a window would lose its session).
        for (int signal : {SIGXFSZ, SIGPIPE}) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
                current.sa_handler == SIG_DFL) {
                std::signal(signal, SIG_IGN);
            }
        }
    });
}

int Register(const std::string& path)
{
    if (path.size() >= kSlotPath) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (g_slots[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].state.store(2);
            return i;
        }
    }
    return -1;
}

void Unregister(int slot)
{
    if (slot >= 0) {
        g_slots[slot].state.store(0);
    }
}

// ---- names and reasons ---------------------------------------------------------------

std::string Reason(const char* what, int error) { return std::string(what) + ": " + ErrorText::For(error); }

// "<folder>/.mz" and six letters: short, so that the temporary of a target whose name
// has the longest length a folder entry may have still fits.
std::string TemporaryName(const std::string& prefix)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 pick(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    std::string name = prefix + ".mz";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[pick() % (sizeof kLetters - 1)];
    }
    return name;
}

// The folder part of a path, with its closing slash ("" for a bare name).
std::string FolderPrefix(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An O_TMPFILE file is given its name through its /proc/self/fd entry, so that entry
// must exist; without /proc a named temporary is used from the start.
bool ProcFdAvailable()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());  // before the slot is freed, so a signal still finds it
        m_temporary.clear();
    }
    Unregister(m_slot);
    m_slot = -1;
    m_direct = false;
    m_unnamed = false;
    m_target.clear();
}

Status OutputFile::Open(const std::string& path)
{
    Discard();
    InstallSignalHandling();

    const OutputTarget target = OutputTarget::Find(path);
    switch (target.What()) {
    case OutputTarget::Kind::Failed:
        return Status::Error(target.Reason());
    case OutputTarget::Kind::Folder:
        return Status::Error(Reason("cannot write file", EISDIR));
    case OutputTarget::Kind::Descriptor:
        // Standard output or error, or a descriptor the caller opened (3>file),
        // written through a copy of it: it shares the caller's offset, so what the
        // program prints there before or after (the runner's report, a lab table)
        // follows the file's bytes instead of overwriting them, and a socket, which
        // has no name to open, works too.
        m_fd = ::fcntl(target.Descriptor(), F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0) {
            return Status::Error(Reason("cannot write file", errno));
        }
        m_direct = true;
        return {};
    case OutputTarget::Kind::Special:
        return OpenInPlace(path);
    case OutputTarget::Kind::Regular:
    case OutputTarget::Kind::Missing:
        break;
    }

    m_target = target.Path();
    const bool regular = target.What() == OutputTarget::Kind::Regular;
    if (regular && target.Links() > 1) {
        m_target.clear();
        return Status::Error("cannot write file: file has other hard links");
    }
    // A file the process may not write is left alone, as the shell's ">" leaves it,
    // although the folder would let it be replaced. One with no write bit at all is
    // refused to root too, who may write anything: its owner marked it as not to be
    // changed.
    if (regular && ((target.Mode() & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                    (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0 &&
                     (errno == EACCES || errno == EPERM)))) {
        m_target.clear();
        return Status::Error("cannot write file: file is write-protected");
    }

    // Mode 0666 lets the umask decide the permissions of a new file, as for any file.
    const std::string prefix = FolderPrefix(m_target);
    if (m_preferUnnamed && ProcFdAvailable()) {
        const std::string folder = prefix.empty() ? std::string(".") : prefix;
        // Readable too, so that a writer can map it (a shared writable mapping needs
        // a descriptor open for reading).
        m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        m_unnamed = m_fd >= 0;
    }
    if (m_fd < 0) {
        // No O_TMPFILE here (the file system or the kernel lacks it): a named file.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = TemporaryName(prefix);
            m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_temporary = name;
                m_slot = Register(m_temporary);
                break;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        if (m_fd < 0) {
            Status failed = Status::Error(Reason("cannot create file", errno));
            m_target.clear();
            return failed;
        }
    }
    // A replaced file keeps its owner and group where the process may give them (root
    // always; a user the group, when a member of it), then its permissions: in that
    // order, since changing the owner clears the set-user-ID and set-group-ID bits.
    if (regular) {
        if (::fchown(m_fd, target.Owner(), target.Group()) != 0) {
            static_cast<void>(::fchown(m_fd, static_cast<uid_t>(-1), target.Group()));
        }
        static_cast<void>(::fchmod(m_fd, target.Mode() & 07777));
    }
    return {};
}

Status OutputFile::OpenInPlace(const std::string& path)
{
    struct stat followed {};
    if (::stat(path.c_str(), &followed) == 0 && S_ISSOCK(followed.st_mode)) {
        return Status::Error("cannot write file: it is a socket");  // a socket cannot be opened by name
    }
    // Opened without waiting: a FIFO that no process reads gives ENXIO at once.
    m_fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        return Status::Error(errno == ENXIO && S_ISFIFO(followed.st_mode)
                                 ? std::string("cannot write file: no process reads it")
                                 : Reason("cannot write file", errno));
    }
    // The name may have been swapped for a regular file since it was looked at: that
    // is not written in place.
    struct stat open {};
    if (::fstat(m_fd, &open) != 0 || S_ISREG(open.st_mode) || S_ISDIR(open.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return Status::Error("cannot write file: it changed while being opened");
    }
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0) {
        static_cast<void>(::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK));
    }
    m_direct = true;
    return {};
}

Status OutputFile::Write(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        const ssize_t done = ::write(m_fd, bytes, count);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Status::Error(Reason("cannot write file", errno));
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return {};
}

Status OutputFile::Commit()
{
    if (m_fd < 0) {
        return Status::Error("cannot write file: not open");
    }
    int failure = 0;
    if (m_unnamed) {
        // The finished file gets a name only now, then replaces the target like a
        // named temporary would.
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
        const std::string prefix = FolderPrefix(m_target);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = TemporaryName(prefix);
            if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_temporary = name;
                m_slot = Register(m_temporary);
                break;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        if (m_temporary.empty()) {
            failure = errno;
        }
    }
    const int fd = m_fd;
    m_fd = -1;
    // A full disk on a network file system may show up only when closing.
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure == 0 && !m_direct && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        Discard();
        return Status::Error(Reason("cannot write file", failure));
    }
    m_temporary.clear();  // it is the target now
    Discard();
    return {};
}

Status OutputFile::WriteWhole(const std::string& path, const void* data, std::size_t count)
{
    OutputFile file;
    Status status = file.Open(path);
    if (status.Ok()) status = file.Write(data, count);
    if (status.Ok()) status = file.Commit();
    return status;
}
