#pragma once

#include <string>
#include <vector>

#include "core/Status.h"

// The pictures of a run over many: files and folders as the command line names them.
// A folder is searched through all its subfolders for picture files, known by their
// first bytes (PictureKind), whatever their names; files and folders whose names start
// with a dot are passed over, links are followed, and a folder or file reached a second
// time (by device and inode: a link loop, a link to a sibling) is taken once. A file
// named on the command line is taken even when hidden, and must be a picture.
class PictureSet {
public:
    struct Entry {
        std::string path;    // as it can be opened
        std::string name;    // relative to its folder argument; a file argument as given
        std::string kind;    // PictureKind's name
        std::string sha256;  // of the file's bytes
    };
    // The pictures sorted by name, then path (so that a run, its shards and their merge
    // list them alike). `notes` gets one line for each thing passed over that a user
    // may not expect (an unreadable folder, a file reached twice). Failed for an
    // argument that does not exist, a file argument that is not a picture, or a file
    // that cannot be read.
    static Status Collect(const std::vector<std::string>& arguments, std::vector<Entry>* pictures,
                          std::vector<std::string>* notes);

    // The SHA-256 of a file's bytes, and its first PictureKind::kBytes in `head`.
    static Status Hash(const std::string& path, std::string* sha256, std::string* head);
};
