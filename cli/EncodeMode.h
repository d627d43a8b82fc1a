#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/OutputFiles.h"
#include "core/Status.h"
#include "lab/LabStep.h"
#include "lab/coding/CodedFile.h"

// --encode INPUT OUTPUT.mzc STEP [--coder=huffman|arith]: the step on the picture as
// loaded, its coefficients entropy-coded into a coded file (lab/coding/CodedFile).
class EncodeMode {
public:
    struct Options {
        std::string input;
        std::string output;
        LabStep step;
        CodedFile::Coder coder = CodedFile::Coder::Huffman;
    };
    // Fills `options`; failed with the usage error's message.
    static Status Parse(const CommandLine::Options& o, Options* options);

    struct Result {
        std::vector<std::uint8_t> file;
    };
    static Status Run(const Options& options, Result* result);
    static std::vector<OutputFiles::File> Files(const Options& options, const Result& result);

    // The coder a step's file gets: the block codec's `blockCoder`, the wavelet
    // codec's one coder.
    static CodedFile::Coder CoderFor(const LabStep& step, CodedFile::Coder blockCoder);
};
