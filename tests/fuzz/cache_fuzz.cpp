// The point cache's reading on any bytes: a kept point's file holding anything must
// give a miss or the text after its key, never read past a buffer or more than the
// file's bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lab/dataset/PointCache.h"

namespace {

// One cache folder for the whole run, with the file of the key "k" in it.
struct Folder {
    std::string root;
    std::string entry;
    Folder() {
        char name[] = "/tmp/mozaro-cache-fuzz-XXXXXX";
        if (::mkdtemp(name) == nullptr) std::abort();
        root = name;
        if (!PointCache(root).Put("k", "x").Ok()) std::abort();
        for (const auto& f : std::filesystem::recursive_directory_iterator(root))
            if (f.is_regular_file()) entry = f.path().string();
        if (entry.empty()) std::abort();
    }
    ~Folder() { std::filesystem::remove_all(root); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Folder folder;
    std::ofstream(folder.entry, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::optional<std::string> text = PointCache(folder.root).Get("k");
    // A hit is the bytes between the key's line and the end mark.
    if (text && text->size() + 2 > size) std::abort();
    return 0;
}
