/*
 * Turns one picture into an entropy-coded file held in memory. The arguments are checked and kept
 * as options, the picture is loaded and coded in one call, and the resulting bytes are handed back
 * paired with the output path. Running writes no file itself, so the output list has to be asked
 * for after a successful run.
 */
#include "cli/EncodeMode.h"

#include "cli/LabInput.h"
#include "core/CodecExecution.h"

Status EncodeMode::Parse(const CommandLine::Options& o, Options* options) {
    if (o.positional.size() != 3) return Status::Error("--encode needs INPUT, OUTPUT.mzc and one STEP");
    const std::optional<LabStep> step = LabStep::Parse(o.positional[2]);
    if (!step) return Status::Error("'" + o.positional[2] + "' is not a step (dct:Q or wavelet:Q)");
    if (step->codec == LabStep::Codec::Cosine && step->quality == 100)
        return Status::Error(
            "dct:100 does not quantise, so its coefficients are not whole numbers to code; "
            "use dct:99, or wavelet:100 for a lossless file");
    options->step = *step;
    if (o.Has("coder")) {
        // A bare --coder becomes empty text here and ends in the same error as an unknown name.
        const std::string coder = o.Value("coder").value_or("");
        if (coder == "huffman") {
            options->coder = CodedFile::Coder::Huffman;
        } else if (coder == "arith") {
            options->coder = CodedFile::Coder::Arithmetic;
        } else {
            return Status::Error("--coder must be huffman or arith");
        }
        // Only an explicit huffman is refused for a wavelet step. With arith, or with no --coder
        // at all, the stored coder has no effect on such a step, because CoderFor replaces it.
        if (step->codec == LabStep::Codec::Wavelet && coder == "huffman")
            return Status::Error("wavelet steps have one coder, an arithmetic one; --coder=huffman is for dct steps");
    }
    options->input = o.positional[0];
    options->output = o.positional[1];
    return OutputFiles::Clash({options->input}, {options->output});
}

CodedFile::Coder EncodeMode::CoderFor(const LabStep& step, CodedFile::Coder blockCoder) {
    // With --coder=arith, dct:80 gets Arithmetic while wavelet:80 gets Context.
    return step.codec == LabStep::Codec::Wavelet ? CodedFile::Coder::Context : blockCoder;
}

Status EncodeMode::Run(const Options& options, Result* result) {
    // Neither codec's storage is touched: the coefficients are made band by band.
    std::unique_ptr<Bitmap> picture;
    if (const Status loaded = LabInput::Load(options.input, PictureMemory::Codecs{}, &picture); !loaded.Ok())
        return loaded;
    const bool block = options.step.codec == LabStep::Codec::Cosine;
    result->file = CodedFile::Encode(picture->Pixels(), block ? CodedFile::Codec::Block : CodedFile::Codec::Wavelet,
                                     CoderFor(options.step, options.coder), options.step.quality,
                                     CodecExecution::FromEnvironment());
    return {};
}

std::vector<OutputFiles::File> EncodeMode::Files(const Options& options, const Result& result) {
    // Building the string from a range keeps zero bytes inside the coded data, where a C string
    // would stop at the first.
    return {{options.output, std::string(result.file.begin(), result.file.end())}};
}
