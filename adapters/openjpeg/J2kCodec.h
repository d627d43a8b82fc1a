#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lab/ReferenceCodec.h"

// JPEG 2000 through OpenJPEG: a raw codestream (.j2k, no JP2 boxes around it) of one
// tile and one quality layer, the irreversible 9/7 wavelet with the colour transform
// on, cut by OpenJPEG's rate allocation at a bit rate taken from the quality
// (BitsPerPixel). Coding and decoding run in memory on the threads given: OpenJPEG's
// bytes and pixels are the same for every thread count. Built without OpenJPEG,
// Available() is false and every call reports why.
class J2kCodec final : public ReferenceCodec {
public:
    // True when this build has OpenJPEG.
    static bool Available();
    // The codec, whether or not it is available (then each call reports why).
    static std::unique_ptr<ReferenceCodec> Create();

    // The bit rate, bits per pixel of the coded stream, that a quality 1..100 asks for.
    static double BitsPerPixel(std::int32_t quality);
    // OpenJPEG's compression ratio for it: the 24 bits of a pixel over the bit rate.
    static double Ratio(std::int32_t quality);

    std::string Name() const override { return "j2k"; }
    std::string Library() const override;
    std::string Settings() const override;
    std::string Knob(std::int32_t quality) const override;
    std::string Extension() const override { return ".j2k"; }

    Status Encode(const PixelBuffer& picture, std::int32_t quality, int threads,
                  std::vector<std::uint8_t>* file) const override;
    Status Decode(const std::uint8_t* data, std::size_t size, int threads, const PixelBuffer& out) const override;
};
