#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "core/Status.h"
#include "lab/coding/CodedFile.h"

// How the command line and the lab window read coded files (.mzc): the whole file,
// checked (CodedFile::Describe), and the picture it describes weighed through the
// memory rule with what decoding it needs, before any pixel is allocated.
class CodedFileInput {
public:
    // Reads and checks the file at `path`; failed with "path: reason".
    static Status Read(const std::string& path, std::vector<std::uint8_t>* bytes, CodedFile::Description* description);
    // Decodes what Read accepted into a new picture; failed with "path: reason".
    static Status Decode(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         const CodedFile::Description& description, std::unique_ptr<Bitmap>* picture);
    // The same into a picture the caller allocated (of the described size), `rows`
    // hearing of its rows as they are written (a file writer running beside it).
    static Status Decode(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         const CodedFile::Description& description, const PixelBuffer& pixels, RowSink rows);
    // Whether the file at `path` starts with a coded file's signature (what it is, not
    // whether it is whole); false when it cannot be read.
    static bool IsCodedFile(const std::string& path);
};
