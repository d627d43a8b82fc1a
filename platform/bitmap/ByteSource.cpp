#include "platform/bitmap/ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <pthread.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ByteSource::~ByteSource()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Status ByteSource::OpenFile(const std::string& path)
{
    // What is no regular file is refused before it is opened: opening a device may do
    // something of its own (a watchdog starts counting, a tape rewinds, a terminal
    // becomes the controlling one). O_NONBLOCK and O_NOCTTY cover what is swapped in
    // between: a FIFO would otherwise wait for a writer. Only regular files pass the
    // check after the open, and for those the flags change nothing.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        return Status::Error("not a regular file");
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return Status::Error("file not found");
        }
        if (errno == EACCES) {
            return Status::Error("permission denied");
        }
        return Status::Error("cannot open file");
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return Status::Error("cannot open file");
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Status::Error("not a regular file");
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
    m_data = nullptr;
    m_size = static_cast<std::uint64_t>(info.st_size);
    return {};
}

namespace {

// Reads of at least this many bytes are split among kReadThreads threads: copying a
// large file out of the page cache (and supplying the fresh pages it lands in) runs
// at one core's speed otherwise. 4 threads read fastest: more were slower than 4
// (bench/README.md, "Behind other choices in the code").
constexpr std::size_t kParallelBytes = std::size_t{16} << 20;

// pread until `count` bytes are in or the file ends or fails.
bool ReadRange(int fd, std::uint8_t* out, std::uint64_t offset, std::size_t count)
{
    while (count > 0) {
        // Linux moves at most about 2 GiB per call, so large reads come back in parts.
        const ssize_t got = ::pread(fd, out, count, static_cast<off_t>(offset));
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

// One thread's share of a large read.
struct Part {
    int fd;
    std::uint8_t* out;
    std::uint64_t offset;
    std::size_t count;
    bool ok;
};

void* ReadPart(void* context)
{
    auto* part = static_cast<Part*>(context);
    part->ok = ReadRange(part->fd, part->out, part->offset, part->count);
    return nullptr;
}

constexpr std::size_t kHelperStack = std::size_t{256} << 10;

}  // namespace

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
    if (count < kParallelBytes) {
        return ReadRange(m_fd, out, offset, count);
    }
    // Parts of whole 2 MiB runs, so that no two threads fault in the same huge page.
    constexpr std::size_t kAlign = std::size_t{2} << 20;
    const std::size_t share = (count + kReadThreads - 1) / kReadThreads;
    const std::size_t part = (share + kAlign - 1) / kAlign * kAlign;
    Part parts[kReadThreads];
    pthread_t helpers[kReadThreads];
    bool started[kReadThreads] = {};
    // The helpers need almost no stack; small ones keep a process's address space
    // (which a memory limit may bound) free for the picture.
    pthread_attr_t attributes;
    const bool haveAttributes = pthread_attr_init(&attributes) == 0;
    if (haveAttributes) pthread_attr_setstacksize(&attributes, kHelperStack);
    for (int t = 0; t < kReadThreads; ++t) {
        const std::size_t begin = std::min(count, part * static_cast<std::size_t>(t));
        parts[t] = Part{m_fd, out + begin, offset + begin, std::min(count, begin + part) - begin, false};
        if (t > 0)
            started[t] = pthread_create(&helpers[t], haveAttributes ? &attributes : nullptr, &ReadPart, &parts[t]) == 0;
    }
    if (haveAttributes) pthread_attr_destroy(&attributes);
    for (int t = 0; t < kReadThreads; ++t) {
        if (!started[t]) ReadPart(&parts[t]);  // the caller's own part, and any without a thread
    }
    bool ok = true;
    for (int t = 0; t < kReadThreads; ++t) {
        if (started[t]) pthread_join(helpers[t], nullptr);
        ok = ok && parts[t].ok;
    }
    return ok;
}
