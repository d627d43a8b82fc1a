/*
 * Takes one reference codec through a whole round trip in memory, encoding the picture and
 * decoding it into the caller's buffer, then measures the size and the error.
 */
#include "lab/window/ReferenceResult.h"

#include "lab/CodedSizes.h"
#include "lab/Metrics.h"

Status ReferenceResult::Run(const ReferenceCodec& codec, const PixelBuffer& picture, std::int32_t quality,
                            int threads, const PixelBuffer& decoded, LabMeasures::Numbers* numbers) {
    std::vector<std::uint8_t> file;
    Status status = codec.Encode(picture, quality, threads, &file);
    if (status.Ok()) status = codec.Decode(file.data(), file.size(), threads, decoded);
    // The message is prefixed with codec and quality, as in "webp:80: ...". `numbers` is left
    // untouched, being written only at the end.
    if (!status.Ok()) return Status::Error(codec.Name() + ":" + std::to_string(quality) + ": " + status.Message());
    LabMeasures::Numbers n;
    n.available = true;
    n.reference = codec.Name() + ":" + std::to_string(quality);
    n.referenceLibrary = codec.Library();
    // The file is all there is: no estimate, only its size.
    n.rate.coded = CodedSizes::Of(file.size(), picture.width, picture.height);
    n.rate.coder = "library";
    n.metrics = Metrics::Measure(picture, decoded, threads);
    *numbers = std::move(n);
    return {};
}
