/*
 * Gathers the picture files that a list of files and folders leads to, each with its kind and the
 * hash of its bytes. Collect starts one Walk and hands it to Folder, which calls itself for
 * subfolders, and to AddFile, which reads a file once for both hash and kind. The set of device
 * and inode pairs in the Walk is shared by all arguments, so overlapping arguments do not give the
 * same file twice. The final sort makes the list independent of the order of the arguments.
 */
#include "lab/dataset/PictureSet.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "lab/Sha256.h"
#include "lab/dataset/PictureKind.h"

namespace {

using Identity = std::pair<dev_t, ino_t>;

struct Walk {
    std::set<Identity> seen;  // every folder and file taken so far
    std::vector<PictureSet::Entry>* pictures;
    std::vector<std::string>* notes;
};

// The empty case keeps names at the top of a folder free of a leading slash: "" and "a" give "a",
// then "a" and "x.png" give "a/x.png".
std::string Join(const std::string& a, const std::string& b) { return a.empty() ? b : a + "/" + b; }

// Takes the file when it is a picture (and only then marks it as seen).
Status AddFile(Walk& walk, const std::string& path, const std::string& name, bool named, Identity id) {
    std::string sha;
    std::string head;
    if (const Status hashed = PictureSet::Hash(path, &sha, &head); !hashed.Ok()) return hashed;
    const char* kind = PictureKind::Of(reinterpret_cast<const unsigned char*>(head.data()), head.size());
    if (!kind) {
        // Only a file the user named must be a picture; one met in a folder is passed over without
        // a note.
        if (named) return Status::Error(path + ": not a picture file (BMP, PNG, JPEG, PGM or PPM)");
        return {};
    }
    // Identity is the inode and not the hash, so two separate files with equal bytes are both
    // taken.
    walk.seen.insert(id);
    walk.pictures->push_back({path, name, kind, sha});
    return {};
}

Status Folder(Walk& walk, const std::string& path, const std::string& relative) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        // An unreadable folder costs only a note, while an unreadable file ends the whole
        // collection through AddFile's error.
        walk.notes->push_back(path + ": folder cannot be read, passed over");
        return {};
    }
    // The names are read and the folder closed before going deeper, so nested folders do not each
    // hold a descriptor open.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(dir);
    // readdir promises no order; sorting settles which of two links to one file is taken, and the
    // order of the notes.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string child = path + "/" + n;
        struct stat info {};
        if (::stat(child.c_str(), &info) != 0) {
            walk.notes->push_back(child + ": cannot be followed (a dangling link?), passed over");
            continue;
        }
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) continue;
        const Identity id{info.st_dev, info.st_ino};
        // A folder is marked before it is entered, which is what ends a link loop. A file is only
        // looked up here, since AddFile marks it once it proves to be a picture.
        if (S_ISDIR(info.st_mode) ? !walk.seen.insert(id).second : walk.seen.count(id) != 0) {
            walk.notes->push_back(child + ": reached a second time (a link), taken once");
            continue;
        }
        const Status done = S_ISDIR(info.st_mode) ? Folder(walk, child, Join(relative, n))
                                                  : AddFile(walk, child, Join(relative, n), false, id);
        if (!done.Ok()) return done;
    }
    return {};
}

}  // namespace

Status PictureSet::Hash(const std::string& path, std::string* sha256, std::string* head) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Status::Error(path + ": cannot be read (" + std::strerror(errno) + ")");
    Sha256 hash;
    std::vector<unsigned char> chunk(1 << 16);
    head->clear();
    while (true) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return Status::Error(path + ": cannot be read");
        }
        if (got == 0) break;
        const std::size_t n = static_cast<std::size_t>(got);
        // A read may return fewer bytes than asked for, so the head is filled over as many reads
        // as it takes.
        if (head->size() < PictureKind::kBytes)
            head->append(reinterpret_cast<const char*>(chunk.data()), std::min(n, PictureKind::kBytes - head->size()));
        hash.Update(chunk.data(), n);
    }
    ::close(fd);
    *sha256 = hash.HexDigest();
    return {};
}

Status PictureSet::Collect(const std::vector<std::string>& arguments, std::vector<Entry>* pictures,
                           std::vector<std::string>* notes) {
    Walk walk{{}, pictures, notes};
    pictures->clear();
    for (const std::string& argument : arguments) {
        struct stat info {};
        if (argument.empty() || ::stat(argument.c_str(), &info) != 0)
            return Status::Error(argument + ": no such file or folder");
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
            return Status::Error(argument + ": neither a file nor a folder");
        const Identity id{info.st_dev, info.st_ino};
        if (S_ISDIR(info.st_mode) ? !walk.seen.insert(id).second : walk.seen.count(id) != 0) {
            notes->push_back(argument + ": named a second time, taken once");
            continue;
        }
        // "set/" becomes "set", so that paths do not hold a double slash; the root "/" keeps its
        // one.
        std::string folder = argument;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        const Status done =
            S_ISDIR(info.st_mode) ? Folder(walk, folder, "") : AddFile(walk, argument, argument, true, id);
        if (!done.Ok()) return done;
    }
    // Two folder arguments may each hold an "a.png"; the names are then equal and the path
    // decides.
    std::stable_sort(pictures->begin(), pictures->end(), [](const Entry& a, const Entry& b) {
        return a.name != b.name ? a.name < b.name : a.path < b.path;
    });
    return {};
}
