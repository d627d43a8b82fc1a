#pragma once

#include <string>

// What a name given for writing leads to, looked up by what the path is, never by how
// it is spelt. OutputFile::Open decides with it how to write, and the command line
// with it whether an output would overwrite an input or another output.
//  - The process's own standard output or error (the same file, pipe or socket), and
//    a descriptor name (/dev/stdout, /dev/fd/3, /proc/self/fd/3, /proc/<pid>/fd/3 of
//    this process) that leads to a descriptor open for writing: Descriptor, written
//    through that descriptor at its offset (the caller opened it, as "3>file" does).
//  - A device, FIFO or socket: Special, written straight into.
//  - A regular file: Regular, replaced whole when the writing succeeds.
//  - Nothing yet (a dangling link included): Missing, created in Path()'s folder.
// Symbolic links are followed one at a time, so Path() is the name the last link
// leads to, whether or not it exists.
class OutputTarget {
public:
    enum class Kind { Missing, Regular, Descriptor, Special, Folder, Failed };

    static OutputTarget Find(const std::string& path);
    // The process's standard output itself ("-" on the command line).
    static OutputTarget StandardOutput();

    Kind What() const { return m_kind; }
    // Missing and Regular: the final name, links followed; otherwise the name given.
    const std::string& Path() const { return m_path; }
    // Descriptor: the descriptor to write through.
    int Descriptor() const { return m_descriptor; }
    // Failed: the reason, such as "cannot create file: too many levels of symbolic links".
    const std::string& Reason() const { return m_reason; }
    // Regular: the owner, group, permissions and links of the file.
    unsigned Mode() const { return m_mode; }
    unsigned Owner() const { return m_owner; }
    unsigned Group() const { return m_group; }
    unsigned long long Links() const { return m_links; }

    // True when writing this output would change `input`, a regular file.
    bool Overwrites(const OutputTarget& input) const;
    // True when this output and `other` lead to one file, or to one place in one
    // folder, and at least one of them would be replaced there. Two outputs written
    // in place (a device, a pipe, standard output) may be the same: their bytes
    // follow each other.
    bool Collides(const OutputTarget& other) const;

private:
    bool Exists() const;
    bool InPlace() const { return m_kind == Kind::Descriptor || m_kind == Kind::Special; }

    Kind m_kind = Kind::Failed;
    std::string m_path;
    std::string m_reason;
    int m_descriptor = -1;
    // The file it leads to (or, for Missing, the folder it would be made in, when
    // that folder exists, and the name it would get there).
    bool m_known = false;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
    std::string m_name;
    unsigned m_mode = 0;
    unsigned m_owner = 0;
    unsigned m_group = 0;
    unsigned long long m_links = 0;
};
