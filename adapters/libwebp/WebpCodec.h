#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lab/ReferenceCodec.h"

// Lossy WebP through libwebp, set as its own command-line tools set it: a picture
// coded at quality Q gives the bytes of `cwebp -q Q` on the same pixels (the library's
// defaults otherwise, method 4, no metadata), and a file decodes to the pixels of
// `dwebp` (RGB, the library's default fancy upsampling of the chroma). Built without
// libwebp, Available() is false and every Encode and Decode reports why.
//
// Threads: the library's own are never used (encoder thread_level 0, decoder
// use_threads 0, the tools' defaults too); callers that want speed run several
// pictures or qualities at once, each call on one thread.
class WebpCodec final : public ReferenceCodec {
public:
    // True when this build has libwebp.
    static bool Available();
    // Why not, when not: "libwebp not found when this program was built".
    static std::string Missing();

    std::string Name() const override { return "webp"; }
    std::string Library() const override;
    std::string Settings() const override;
    std::string Knob(std::int32_t quality) const override;
    std::string Extension() const override { return ".webp"; }

    Status Encode(const PixelBuffer& picture, std::int32_t quality, int threads,
                  std::vector<std::uint8_t>* file) const override;
    Status Decode(const std::uint8_t* data, std::size_t size, int threads, const PixelBuffer& out) const override;

    // The picture size a WebP file declares, from its headers only (no decoding); false
    // for bytes that are not a still WebP file. For the fuzz target and the tools that
    // must size a picture before decoding into it.
    static bool Size(const std::uint8_t* data, std::size_t size, std::int32_t* width, std::int32_t* height);
};
