#pragma once

#include <cstddef>
#include <string>

#include "core/Status.h"

// A file written whole or not at all. Open decides by what the path is (see
// OutputTarget), never by how it is spelt: /dev/shm/x, /dev/../tmp/x and
// /proc/self/cwd/x are ordinary files like any other.
//  - nothing, or a regular file with one link: the bytes go to a temporary file in
//    the same folder, which replaces the target only in Commit. Where the file system
//    allows it the temporary has no name at all until it is complete (O_TMPFILE);
//    elsewhere it has a short name (".mz" and six letters, so a target name of 255
//    bytes still works) that is removed on failure and on SIGINT, SIGTERM and SIGHUP.
//    A replaced file keeps its owner and group where the process may set them, and
//    its permissions;
//  - a symbolic link: followed, dangling or not, and the file it leads to written
//    as above, so the link stays a link;
//  - a regular file with other hard links: refused ("file has other hard links"),
//    because replacing it would split the links and writing it in place would leave
//    a partial file on failure;
//  - a regular file the process may not write, or one without any write bit (for
//    root too): refused ("file is write-protected"), as the shell's ">" refuses it;
//  - the process's own standard output or error (the same file, pipe or socket,
//    under any name), or a descriptor name (/dev/stdout, /dev/fd/N, /proc/self/fd/N)
//    of a descriptor open for writing: written through a copy of that descriptor,
//    at its offset, since the caller opened it (as a shell's "3>file" does);
//  - a character or block device or a FIFO: written straight into; a FIFO that no
//    process reads is refused at once rather than waited for;
//  - a folder or any other socket: refused.
// SIGXFSZ and SIGPIPE are ignored from the first Open on, so a write past the
// file-size limit fails with "file too large", and one into a pipe or FIFO whose
// reader has gone with "broken pipe", instead of ending the process.
class OutputFile {
public:
    // preferUnnamed false: always a named temporary, as on file systems without
    // O_TMPFILE (tests use it to see that such a name is cleaned up).
    explicit OutputFile(bool preferUnnamed = true) : m_preferUnnamed(preferUnnamed) {}
    ~OutputFile();  // discards whatever was not committed

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Fails with a reason such as "cannot create file: ...".
    Status Open(const std::string& path);
    // Writes all of the bytes; fails with "cannot write file: ...".
    Status Write(const void* data, std::size_t count);
    // Puts the finished file in place (or closes the device); fails with a reason
    // when that cannot be done, and then nothing of this file is left.
    Status Commit();
    // Open, Write and Commit of one block of bytes held in memory.
    static Status WriteWhole(const std::string& path, const void* data, std::size_t count);

    // The descriptor being written, for writers that issue their own writes.
    int Descriptor() const { return m_fd; }
    // True when the bytes go straight into a device, FIFO or open descriptor, where
    // nothing written can be taken back.
    bool WritesInPlace() const { return m_direct; }
    // True when the temporary has no name yet (O_TMPFILE): no other process can open
    // it, so nothing but this writer changes its size before Commit.
    bool Unnamed() const { return m_unnamed; }

private:
    void Discard();
    Status OpenInPlace(const std::string& path);

    bool m_preferUnnamed;
    int m_fd = -1;
    bool m_direct = false;    // a device, FIFO or descriptor written in place
    bool m_unnamed = false;   // an O_TMPFILE temporary
    int m_slot = -1;          // the signal clean-up entry of a named temporary
    std::string m_target;     // the file to replace, symbolic links resolved
    std::string m_temporary;  // the named temporary, once it has a name
};
