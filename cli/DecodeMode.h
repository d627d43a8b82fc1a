#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputFiles.h"
#include "core/Bitmap.h"
#include "core/Status.h"
#include "lab/coding/CodedFile.h"

// --decode INPUT.mzc OUTPUT.bmp: the picture a coded file holds, as a 24-bit BMP, or
// as a PNG when OUTPUT ends in .png.
class DecodeMode {
public:
    struct Options {
        std::string input;
        std::string output;
    };
    static Status Parse(const CommandLine::Options& o, Options* options);

    struct Result {
        CodedFile::Description description;
        std::unique_ptr<Bitmap> picture;
    };
    // Reads and checks the whole file before any pixel is allocated, then decodes it
    // into OUTPUT, a BMP written as the segments come, a PNG once all are decoded
    // (nothing of it is left when one fails);
    // failed with "INPUT: reason" ("damaged coded file: ...", "not a coded file", ...)
    // or "OUTPUT: reason".
    static Status Run(const Options& options, Result* result);
    // None: Run has written OUTPUT.
    static std::vector<OutputFiles::File> Files(const Options& options, const Result& result);
};
