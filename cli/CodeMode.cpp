/*
 * Takes one codec through encode, decode and measurement, and lays out the numbers for that single
 * point. Parse settles on either a lab step or a reference codec, and the later methods branch on
 * which of the two is set. Run fills the Result, with the decoded picture made from the encoded
 * bytes themselves, so the metrics describe what the file holds. Table, Csv and Json only format
 * that Result, and Files gathers them with the pictures for writing, so they need a successful Run
 * with the same options first.
 */
#include "cli/CodeMode.h"

#include "adapters/codecs/ReferenceCodecs.h"
#include "cli/LabInput.h"
#include "cli/LabOutput.h"
#include "cli/MetricOptions.h"
#include "cli/SweepMode.h"
#include "core/CodecExecution.h"
#include "lab/CodedSizes.h"
#include "lab/NumberText.h"
#include "lab/coding/CodedFile.h"

using namespace LabOutput;

// Options are filled as the checks pass, so after a failure they may be half set and only an Ok
// status makes them fit for Run.
Status CodeMode::Parse(const CommandLine::Options& o, Options* options) {
    if (o.positional.size() != 3) return Status::Error("--code needs INPUT, OUTPUT and one CODEC:Q");
    const std::string& text = o.positional[2];
    // The last colon: a family's names hold one of their own ("cmd:NAME:Q").
    const std::size_t colon = text.rfind(':');
    // With the last colon as the split, "cmd:mine:40" gives the name "cmd:mine" and Q 40, while
    // ":40" is refused for its empty name.
    long long q = 0;
    if (colon == std::string::npos || colon == 0 || !NumberText::ParseInteger(text.substr(colon + 1), &q))
        return Status::Error("'" + text + "' is not CODEC:Q (like webp:75 or dct:50)");
    const std::string name = text.substr(0, colon);
    if (name == "dct" || name == "wavelet") {
        // LabStep reads the whole text again and its quality is the one kept, so q served here
        // only to prove that a number follows the colon.
        options->step = LabStep::Parse(text);
        if (!options->step) return Status::Error("'" + text + "' is not a step (dct:Q or wavelet:Q)");
        if (options->step->codec == LabStep::Codec::Cosine && options->step->quality == 100)
            return Status::Error("dct:100 does not quantise, so it has no coded file; use dct:99");
        options->quality = options->step->quality;
    } else {
        // A reference codec's quality is refused outside 1..100 rather than adjusted, which also
        // keeps the narrowing to 32 bits below from losing anything.
        if (q < 1 || q > 100) return Status::Error("the quality of '" + text + "' must be 1..100");
        std::string why;
        // A bare --codecs and no --codecs at all both arrive as an empty file name.
        const std::string codecsFile = o.Has("codecs") ? o.Value("codecs").value_or("") : "";
        std::unique_ptr<ReferenceCodec> codec = ReferenceCodecs::Make(name, &why, codecsFile);
        if (!codec) return Status::Error(why);
        options->reference = std::move(codec);
        options->quality = static_cast<std::int32_t>(q);
    }
    // Rebuilt from the number as read, so "webp:+75" is shown as "webp:75" in the table and in
    // error messages.
    options->text = name + ":" + std::to_string(options->quality);
    if (const Status m = MetricOptions::Read(o.Has("metrics"), o.Value("metrics"), &options->metrics); !m.Ok())
        return m;
    if (o.Has("keep")) {
        // A bare --keep has no value and --keep= has an empty one; both are refused.
        options->keep = o.Value("keep");
        if (!options->keep || options->keep->empty()) return Status::Error("--keep needs a file: --keep=FILE");
    }
    // Without a file name the form goes to "-", standard output.
    if (o.Has("csv")) options->out.csv = o.Value("csv").value_or("-");
    if (o.Has("json")) options->out.json = o.Value("json").value_or("-");
    options->input = o.positional[0];
    options->output = o.positional[1];
    std::vector<std::string> outputs = {options->output};
    if (options->keep) outputs.push_back(*options->keep);
    for (const std::string& f : options->out.Files()) outputs.push_back(f);
    // The input and all the names to be written are checked together here, so a conflict is a
    // usage error before the picture is loaded.
    return OutputFiles::Clash({options->input}, outputs);
}

Status CodeMode::Run(const Options& options, Result* result) {
    // The picture, the decoded one beside it; the lab's codecs make their files band by
    // band without their storage, and a library's memory is its own.
    std::unique_ptr<Bitmap> picture;
    if (const Status loaded = LabInput::Load(options.input, PictureMemory::Codecs{.copies = 1}, &picture); !loaded.Ok())
        return loaded;
    const PixelBuffer& pixels = picture->Pixels();
    result->width = pixels.width;
    result->height = pixels.height;
    result->decoded = std::make_unique<Bitmap>(pixels.width, pixels.height);
    const CodecExecution::Settings execution = CodecExecution::FromEnvironment();
    if (options.step) {
        const bool block = options.step->codec == LabStep::Codec::Cosine;
        result->file = CodedFile::Encode(pixels, block ? CodedFile::Codec::Block : CodedFile::Codec::Wavelet,
                                         block ? CodedFile::Coder::Huffman : CodedFile::Coder::Context, options.quality,
                                         execution);
        // The description is read back from the encoded bytes and then steers the decoding, so
        // nothing is carried over from the encoder except the file.
        CodedFile::Description d;
        Status decoded = CodedFile::Describe(result->file.data(), result->file.size(), &d);
        if (decoded.Ok())
            decoded =
                CodedFile::Decode(result->file.data(), result->file.size(), d, result->decoded->Pixels(), execution);
        if (!decoded.Ok()) return Status::Error(options.text + ": " + decoded.Message());
        result->rate.coder = block ? "huffman" : "context";
    } else {
        // Parse sets the reference whenever it sets no step, so the pointer is not null here.
        const ReferenceCodec& codec = *options.reference;
        Status s = codec.Encode(pixels, options.quality, execution.threads, &result->file);
        if (s.Ok())
            s = codec.Decode(result->file.data(), result->file.size(), execution.threads, result->decoded->Pixels());
        if (!s.Ok()) return Status::Error(options.input + ": " + options.text + ": " + s.Message());
        result->rate.coder = "library";
    }
    result->rate.coded = CodedSizes::Of(result->file.size(), pixels.width, pixels.height);
    result->metrics = Metrics::Measure(pixels, result->decoded->Pixels(), 0, options.metrics);
    return {};
}

std::string CodeMode::Table(const Options& options, const Result& r) {
    // Widened before multiplying: 50000 x 50000 is 2500000000, more than a 32-bit integer holds.
    const std::int64_t pixels = std::int64_t{r.width} * r.height;
    return "step          " + RateHeader(r.metrics.asked) + Pad(options.text, 14) +
           RateAndMetricsRow(r.rate, r.metrics, pixels) + "\n";
}

// Wraps the point in a one-point sweep result, so that the columns and their formatting stay those
// of SweepMode.
std::string CodeMode::Csv(const Options& options, const Result& r) {
    // The sweep's columns, for the one point.
    SweepMode::Options sweep;
    sweep.sweep.metrics = options.metrics;
    SweepMode::Result one;
    one.width = r.width;
    one.height = r.height;
    SweepPoint point;
    if (options.step) point.step = *options.step;
    // Set for both kinds of codec: a reference point leaves the rest of its step at the defaults
    // and is told apart by its name.
    point.step.quality = options.quality;
    if (options.reference) point.reference = options.reference->Name();
    point.rate = r.rate;
    point.metrics = r.metrics;
    one.points.push_back(point);
    return SweepMode::Csv(sweep, one);
}

std::string CodeMode::Json(const Options& options, const Result& r) {
    if (options.step)
        return JsonDocument(options.input, r.width, r.height, "steps", {JsonStep(*options.step, r.rate, r.metrics)},
                            "");
    return JsonDocument(options.input, r.width, r.height, "steps",
                        {JsonReferenceStep(*options.reference, options.quality, r.rate, r.metrics)},
                        JsonReferenceCodecs({options.reference.get()}));
}

std::vector<OutputFiles::File> CodeMode::Files(const Options& options, const Result& result) {
    // The entry points at the pixels inside the result, so the result must outlive the returned
    // list.
    std::vector<OutputFiles::File> files = {{options.output, "", &result.decoded->Pixels()}};
    // The coded bytes travel as a string built from a range, which keeps zero bytes.
    if (options.keep) files.push_back({*options.keep, std::string(result.file.begin(), result.file.end())});
    for (OutputFiles::File& f :
         options.out.Forms([&] { return Csv(options, result); }, [&] { return Json(options, result); },
                           [] { return std::string(); }, [&] { return Table(options, result); }))
        files.push_back(std::move(f));
    return files;
}
