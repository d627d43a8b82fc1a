#pragma once

#include <optional>
#include <string>

#include "core/Status.h"

// Results kept in a folder between runs (--cache=DIR), one small file a point: its key
// (what the result depends on: the picture's SHA-256, the codec, the quality, the
// settings and the program's version) and its text. A file is named by the SHA-256 of
// its key and holds the key too, so that a name shared by two keys, or a damaged file,
// is a miss, never a wrong result. Each file is written whole or not at all (a
// temporary file, synced, renamed into place), so that runs may share the folder and
// one killed half-way leaves nothing half-written. Safe to use from several threads.
class PointCache {
public:
    explicit PointCache(std::string folder) : m_folder(std::move(folder)) {}

    // Makes the folder (and its parents) when missing; failed with the reason.
    Status Open() const;
    // The text kept for `key`, or nullopt.
    std::optional<std::string> Get(const std::string& key) const;
    // Keeps `text` for `key` (neither holding a NUL byte, the key no line end).
    Status Put(const std::string& key, const std::string& text) const;

private:
    std::string PathOf(const std::string& key) const;
    std::string m_folder;
};
