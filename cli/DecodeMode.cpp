#include "cli/DecodeMode.h"

#include "adapters/pictures/PictureFile.h"
#include "lab/session/CodedFileInput.h"
#include "platform/bitmap/BmpStreamWriter.h"

Status DecodeMode::Parse(const CommandLine::Options& o, Options* options) {
    if (o.positional.size() != 2) return Status::Error("--decode needs INPUT.mzc and OUTPUT.bmp (or OUTPUT.png)");
    options->input = o.positional[0];
    options->output = o.positional[1];
    return OutputFiles::Clash({options->input}, {options->output});
}

// The output is written while the segments decode, as the runner writes its result
// (platform/bitmap/BmpStreamWriter): rows go into the file as soon as every row before
// them is in, and the file is put in place only when all is written; a segment that
// does not decode discards it.
Status DecodeMode::Run(const Options& options, Result* result) {
    std::vector<std::uint8_t> bytes;
    if (const Status read = CodedFileInput::Read(options.input, &bytes, &result->description); !read.Ok())
        return read;
    const CodedFile::Description& d = result->description;
    std::unique_ptr<Bitmap> picture = Bitmap::Create(d.width, d.height);
    if (!picture) return Status::Error(options.input + ": picture too large for memory");
    // A PNG is compressed from the finished picture.
    if (PictureFile::SavesPng(options.output)) {
        if (const Status decoded = CodedFileInput::Decode(options.input, bytes, d, picture->Pixels(), RowSink{});
            !decoded.Ok())
            return decoded;
        if (const Status written = PictureFile::Save(options.output, picture->Pixels()); !written.Ok())
            return Status::Error(options.output + ": " + written.Message());
        result->picture = std::move(picture);
        return {};
    }
    BmpStreamWriter writer;
    // One writer thread keeps up with the decoders; copying rows into a mapped file
    // on every thread was no faster and counts the whole file in the process's
    // resident memory (3 bytes per pixel more on tmpfs).
    const int copyThreads = 1;
    if (const Status opened = writer.Open(options.output, picture->Pixels(), copyThreads); !opened.Ok())
        return Status::Error(options.output + ": " + opened.Message());
    if (const Status decoded = CodedFileInput::Decode(options.input, bytes, d, picture->Pixels(), writer.Sink());
        !decoded.Ok())
        return decoded;
    if (const Status written = writer.Finish(); !written.Ok())
        return Status::Error(options.output + ": " + written.Message());
    result->picture = std::move(picture);
    return {};
}

std::vector<OutputFiles::File> DecodeMode::Files(const Options&, const Result&) { return {}; }
