#include "lab/dataset/PointCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/OutputFile.h"
#include "lab/Sha256.h"

namespace {

// Bound of a kept point's file: a CSV row is far below it.
constexpr std::size_t kMaxBytes = 1 << 16;

const char kMagic[] = "mozaro point cache 1\n";

Status MakeFolders(const std::string& path) {
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
                return Status::Error(partial + ": cannot make the folder (" + std::strerror(errno) + ")");
        }
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return Status::Error(path + ": not a folder");
    return {};
}

}  // namespace

Status PointCache::Open() const { return MakeFolders(m_folder); }

std::string PointCache::PathOf(const std::string& key) const {
    Sha256 hash;
    hash.Update(key.data(), key.size());
    const std::string hex = hash.HexDigest();
    // 256 subfolders, so that no folder holds millions of files.
    return m_folder + "/" + hex.substr(0, 2) + "/" + hex.substr(2);
}

std::optional<std::string> PointCache::Get(const std::string& key) const {
    const int fd = ::open(PathOf(key).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    while (text.size() <= kMaxBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const std::string head = std::string(kMagic) + key + "\n";
    if (text.size() > kMaxBytes || text.compare(0, head.size(), head) != 0) return std::nullopt;
    // The end mark: a file cut short (which the rename should rule out) is a miss.
    if (text.size() < head.size() + 1 || text.back() != '\n') return std::nullopt;
    return text.substr(head.size(), text.size() - head.size() - 1);
}

Status PointCache::Put(const std::string& key, const std::string& text) const {
    const std::string path = PathOf(key);
    const std::string folder = path.substr(0, path.rfind('/'));
    if (const Status made = MakeFolders(folder); !made.Ok()) return made;
    // Through the program's one writer, so that the point's file appears whole or not
    // at all; its bytes are synced before it is put in place, and the folder's entry
    // after, so that a point kept survives a power loss.
    const std::string content = std::string(kMagic) + key + "\n" + text + "\n";
    const auto failed = [&](const Status& why) {
        return Status::Error(path + ": cannot write the cache (" + why.Message() + ")");
    };
    OutputFile out;
    if (const Status opened = out.Open(path); !opened.Ok()) return failed(opened);
    if (const Status wrote = out.Write(content.data(), content.size()); !wrote.Ok()) return failed(wrote);
    if (!out.WritesInPlace() && ::fsync(out.Descriptor()) != 0)
        return failed(Status::Error(std::string("cannot sync file: ") + std::strerror(errno)));
    if (const Status put = out.Commit(); !put.Ok()) return failed(put);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}
