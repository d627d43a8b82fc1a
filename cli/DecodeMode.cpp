#include "cli/DecodeMode.h"

#include "lab/session/CodedFileInput.h"

Status DecodeMode::Parse(const CommandLine::Options& o, Options* options) {
    if (o.positional.size() != 2) return Status::Error("--decode needs INPUT.mzc and OUTPUT.bmp");
    options->input = o.positional[0];
    options->output = o.positional[1];
    return OutputFiles::Clash({options->input}, {options->output});
}

Status DecodeMode::Run(const Options& options, Result* result) {
    std::vector<std::uint8_t> bytes;
    if (const Status read = CodedFileInput::Read(options.input, &bytes, &result->description); !read.Ok())
        return read;
    return CodedFileInput::Decode(options.input, bytes, result->description, &result->picture);
}

std::vector<OutputFiles::File> DecodeMode::Files(const Options& options, const Result& result) {
    return {{options.output, "", &result.picture->Pixels()}};
}
