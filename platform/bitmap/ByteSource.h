#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Status.h"

// The bytes of a file being decoded, addressed by offset: either memory the caller
// keeps alive, or a regular file read with pread. The reader asks for whole headers,
// rows or chunks, never single pixels, so one branch per call costs nothing. A large
// read from a file is split among a few threads.
class ByteSource {
public:
    ByteSource() = default;
    ByteSource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    ~ByteSource();

    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Opens a regular file for reading; fails with a reason ("file not found", ...).
    Status OpenFile(const std::string& path);

    std::uint64_t Size() const { return m_size; }

    // Threads a large read from a file is split among.
    static constexpr int kReadThreads = 4;

    // Copies exactly `count` bytes starting at `offset`. False when the range is not
    // inside the source or the file cannot be read (it may have shrunk meanwhile).
    bool ReadAt(std::uint64_t offset, void* destination, std::size_t count);

private:
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
    int m_fd = -1;
};
