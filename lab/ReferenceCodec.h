#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/PixelBuffer.h"
#include "core/Status.h"

// A production codec measured beside the lab's own two: it codes a picture at a
// quality 1..100 into the bytes of a real file of its format, and decodes them again.
// Each lives in an adapter over its library (adapters/); the lab's sweeps, reports
// and charts see only this. The coded size is the file's; the metrics are the lab's,
// on the decoded picture.
//
// Every codec is deterministic: the same picture and quality give the same bytes on
// every call, machine and thread count (an adapter whose library's output could depend
// on its threads runs it on one), and decoding gives the same pixels.
class ReferenceCodec {
public:
    virtual ~ReferenceCodec() = default;

    // The codec's name on the command line, in CSV and JSON: "jpeg", "jpeg420",
    // "webp", "avif", "jxl", "j2k", "cmd:NAME".
    virtual std::string Name() const = 0;
    // The library and its version as running, e.g. "libjpeg-turbo 2.1.5".
    virtual std::string Library() const = 0;
    // The fixed settings and how a quality maps onto the codec's own knob, one line
    // for --help, the docs and every JSON output.
    virtual std::string Settings() const = 0;
    // The codec's own knob at a quality (1..100), e.g. "quality 75", "distance 1.45".
    virtual std::string Knob(std::int32_t quality) const = 0;
    // The usual name ending of its files, with the dot: ".jpg", ".webp".
    virtual std::string Extension() const = 0;

    // Codes `picture` (both sides positive) at `quality` (1..100) into `file`, which
    // is replaced. `threads`: how many threads it may use (at least 1); the bytes are
    // the same for every value. A failure (the library refused, out of memory) gives
    // its reason.
    virtual Status Encode(const PixelBuffer& picture, std::int32_t quality, int threads,
                          std::vector<std::uint8_t>* file) const = 0;
    // Decodes `size` bytes of a file into `out`, whose memory and size the caller set
    // (the size of the picture that was coded). A file that is not this codec's, is
    // damaged, or holds a picture of another size fails with a reason; `out` may then
    // hold anything. The bytes are outside input: every size is checked before use.
    virtual Status Decode(const std::uint8_t* data, std::size_t size, int threads, const PixelBuffer& out) const = 0;

protected:
    // The arguments an adapter checks before it calls its library, each refusal's
    // reason starting with the codec's display name `what` ("JPEG XL: the file is
    // empty"); ok where all are good.
    static Status CheckEncodeArguments(const char* what, const PixelBuffer& picture, std::int32_t quality, int threads,
                                       const std::vector<std::uint8_t>* file);
    static Status CheckDecodeArguments(const char* what, const std::uint8_t* data, std::size_t size, int threads,
                                       const PixelBuffer& out);
    // Every call's answer in a build without the library: "AVIF is not available:
    // built without libavif (libavif-dev)".
    static Status BuiltWithout(const char* what, const char* library, const char* package);
    // The same, taking the call's own arguments too, so that a build without the
    // library has no parameter left unused.
    template <typename... Unused>
    static Status BuiltWithout(const char* what, const char* library, const char* package, const Unused&...) {
        return BuiltWithout(what, library, package);
    }
};
