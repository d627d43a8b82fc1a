#include "core/OutputTarget.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ErrorText.h"

namespace {

std::string Because(const char* what, int error) { return std::string(what) + ": " + ErrorText::For(error); }

// The folder part of a path with its closing slash, "" for a bare name.
std::string FolderPrefix(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string LastName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool OpenForWriting(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

bool AllDigits(const std::string& text, std::size_t from, std::size_t to)
{
    if (from >= to) {
        return false;
    }
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// True when `path` names one of this process's descriptors: an entry of its
// /proc/<pid>/fd folder (reached as /proc/self/fd, /dev/fd, /proc/thread-self/fd or by
// number), found by where the folder really is, not by how it is spelt.
bool OwnDescriptorName(const std::string& path, int* fd)
{
    const std::string name = LastName(path);
    if (name.empty() || name.size() > 9 || !AllDigits(name, 0, name.size()) || (name.size() > 1 && name[0] == '0')) {
        return false;
    }
    const std::string folder = FolderPrefix(path);
    char* real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (real == nullptr) {
        return false;
    }
    const std::string where(real);
    std::free(real);
    std::string own = "/proc/";
    own += std::to_string(::getpid());
    own += '/';
    if (where.compare(0, own.size(), own) != 0) {
        return false;
    }
    const std::string rest = where.substr(own.size());
    // "fd", or "task/<thread>/fd".
    const bool match = rest == "fd" || (rest.compare(0, 5, "task/") == 0 && rest.size() > 8 &&
                                        rest.compare(rest.size() - 3, 3, "/fd") == 0 &&
                                        AllDigits(rest, 5, rest.size() - 3));
    if (!match) {
        return false;
    }
    *fd = std::atoi(name.c_str());
    return true;
}

}  // namespace

OutputTarget OutputTarget::StandardOutput()
{
    OutputTarget target;
    target.m_path.assign(1, '-');
    struct stat open {};
    if (::fstat(STDOUT_FILENO, &open) != 0) {
        target.m_reason = Because("cannot write file", errno);
        return target;
    }
    target.m_kind = Kind::Descriptor;
    target.m_descriptor = STDOUT_FILENO;
    target.m_known = true;
    target.m_device = open.st_dev;
    target.m_inode = open.st_ino;
    target.m_mode = open.st_mode;
    return target;
}

OutputTarget OutputTarget::Find(const std::string& path)
{
    OutputTarget target;
    target.m_path = path;
    struct stat followed {};
    const bool exists = ::stat(path.c_str(), &followed) == 0;
    const auto settle = [&target](Kind kind, const struct stat& info) {
        target.m_kind = kind;
        target.m_known = true;
        target.m_device = info.st_dev;
        target.m_inode = info.st_ino;
        target.m_mode = info.st_mode;
        target.m_owner = info.st_uid;
        target.m_group = info.st_gid;
        target.m_links = info.st_nlink;
        return target;
    };
    const auto byMode = [](const struct stat& info) {
        return S_ISREG(info.st_mode) ? Kind::Regular : S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Special;
    };

    // The process's own standard output or error, under whatever name: written
    // through the descriptor, at the offset the shell left it.
    if (exists) {
        for (int standard : {STDOUT_FILENO, STDERR_FILENO}) {
            struct stat open {};
            if (::fstat(standard, &open) == 0 && open.st_dev == followed.st_dev && open.st_ino == followed.st_ino &&
                OpenForWriting(standard)) {
                target.m_descriptor = standard;
                return settle(Kind::Descriptor, followed);
            }
        }
    }

    // Links one at a time, so that a dangling one still tells where its file would be.
    std::string current = path;
    for (int hops = 0; hops <= 40; ++hops) {
        int fd = -1;
        struct stat open {};
        if (OwnDescriptorName(current, &fd) && ::fstat(fd, &open) == 0) {
            if (S_ISDIR(open.st_mode)) {
                return settle(Kind::Folder, open);
            }
            if (OpenForWriting(fd)) {
                target.m_descriptor = fd;
                return settle(Kind::Descriptor, open);
            }
            if (S_ISREG(open.st_mode)) {
                target.m_reason = "cannot write file: descriptor " + std::to_string(fd) + " is not open for writing";
                return target;
            }
            return settle(Kind::Special, open);  // a device or FIFO read here: opened again by name
        }
        struct stat here {};
        const bool present = ::lstat(current.c_str(), &here) == 0;
        if (present && S_ISLNK(here.st_mode)) {
            std::string text(static_cast<std::size_t>(here.st_size > 0 ? here.st_size : PATH_MAX) + 1, '\0');
            const ssize_t length = ::readlink(current.c_str(), text.data(), text.size());
            if (length < 0) {
                target.m_reason = Because("cannot create file", errno);
                return target;
            }
            text.resize(static_cast<std::size_t>(length));
            current = (!text.empty() && text[0] == '/') ? text : FolderPrefix(current) + text;
            continue;
        }
        if (exists && (!present || here.st_dev != followed.st_dev || here.st_ino != followed.st_ino)) {
            // The name leads somewhere that its links' text does not spell (another
            // process's descriptor, a "(deleted)" file): a device or pipe is opened
            // by the name given; a regular file has no folder entry to replace.
            if (S_ISREG(followed.st_mode)) {
                target.m_reason = "cannot write file: its name leads to no folder entry";
                return target;
            }
            return settle(byMode(followed), followed);
        }
        if (present) {
            target.m_path = current;
            return settle(byMode(here), here);
        }
        // Nothing there yet: it would be made under this name in this folder.
        target.m_kind = Kind::Missing;
        target.m_path = current;
        target.m_name = LastName(current);
        const std::string folder = FolderPrefix(current);
        struct stat place {};
        if (::stat(folder.empty() ? "." : folder.c_str(), &place) == 0 && S_ISDIR(place.st_mode)) {
            target.m_known = true;
            target.m_device = place.st_dev;
            target.m_inode = place.st_ino;
        }
        return target;
    }
    target.m_reason = Because("cannot create file", ELOOP);
    return target;
}

bool OutputTarget::Exists() const
{
    return m_known && m_kind != Kind::Missing && m_kind != Kind::Failed;
}

bool OutputTarget::Overwrites(const OutputTarget& input) const
{
    return Exists() && input.Exists() && S_ISREG(input.m_mode) && m_device == input.m_device &&
           m_inode == input.m_inode;
}

bool OutputTarget::Collides(const OutputTarget& other) const
{
    if (m_kind == Kind::Missing && other.m_kind == Kind::Missing) {
        return m_known && other.m_known && m_device == other.m_device && m_inode == other.m_inode &&
               m_name == other.m_name;
    }
    return Exists() && other.Exists() && m_device == other.m_device && m_inode == other.m_inode &&
           (m_kind == Kind::Regular || other.m_kind == Kind::Regular);
}
