#include "platform/bitmap/ByteSource.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ByteSource::~ByteSource()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool ByteSource::OpenFile(const std::string& path, std::string* error)
{
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer. Only regular files
    // pass the check below, and for those the flag changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            *error = "file not found";
        } else if (errno == EACCES) {
            *error = "permission denied";
        } else {
            *error = "cannot open file";
        }
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        *error = "cannot open file";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = "not a regular file";
        return false;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
    m_data = nullptr;
    m_size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool ByteSource::ReadAt(std::uint64_t offset, void* destination, std::size_t count)
{
    if (offset > m_size || count > m_size - offset) {
        return false;
    }
    if (m_fd < 0) {
        if (count != 0) {
            std::memcpy(destination, m_data + offset, count);
        }
        return true;
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    while (count > 0) {
        // Linux moves at most about 2 GiB per call, so large reads come back in parts.
        const ssize_t got = ::pread(m_fd, out, count, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return false;  // the file is shorter than it was when opened
        }
        out += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}
