/*
 * Holds the argument checks and the refusal texts that the codec adapters share. Each check
 * returns at its first failure, so a call with several bad arguments reports just one reason.
 */
#include "lab/ReferenceCodec.h"

namespace {

Status Refused(const char* what, const char* reason) { return Status::Error(std::string(what) + ": " + reason); }

}  // namespace

Status ReferenceCodec::CheckEncodeArguments(const char* what, const PixelBuffer& picture, std::int32_t quality,
                                            int threads, const std::vector<std::uint8_t>* file) {
    if (file == nullptr) return Refused(what, "no output given");
    // Tests the sizes as well as the pointer, so code after this check can rely on at least one
    // pixel.
    if (picture.width <= 0 || picture.height <= 0 || picture.base == nullptr)
        return Refused(what, "the picture is empty");
    if (quality < 1 || quality > 100) return Refused(what, "quality must be 1..100");
    if (threads < 1) return Refused(what, "the thread count must be at least 1");
    return Status();
}

Status ReferenceCodec::CheckDecodeArguments(const char* what, const std::uint8_t* data, std::size_t size, int threads,
                                            const PixelBuffer& out) {
    // The output picture is tested before the data, so when both are bad the message names the
    // picture.
    if (out.width <= 0 || out.height <= 0 || out.base == nullptr) return Refused(what, "no picture to decode into");
    if (data == nullptr || size == 0) return Refused(what, "the file is empty");
    if (threads < 1) return Refused(what, "the thread count must be at least 1");
    return Status();
}

Status ReferenceCodec::BuiltWithout(const char* what, const char* library, const char* package) {
    return Status::Error(std::string(what) + " is not available: built without " + library + " (" + package + ")");
}
