#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lab/ReferenceCodec.h"

// AVIF through libavif, coding with libaom and decoding with dav1d: a still picture,
// 8-bit 4:4:4 YCbCr, full range, BT.601 matrix (avifenc's default), one quantizer for
// the whole picture taken from the quality, libaom at speed 6. Built without libavif,
// or with a libavif that lacks either library, Available() is false and every call
// reports why.
class AvifCodec final : public ReferenceCodec {
public:
    // True when this build has libavif with libaom to code and dav1d to decode.
    static bool Available();
    // The codec, whether or not it is available (then each call reports why).
    static std::unique_ptr<ReferenceCodec> Create();

    // The quantizer (0 best .. 63 worst) that a quality 1..100 codes with.
    static int Quantizer(std::int32_t quality);

    std::string Name() const override { return "avif"; }
    std::string Library() const override;
    std::string Settings() const override;
    std::string Knob(std::int32_t quality) const override;
    std::string Extension() const override { return ".avif"; }

    Status Encode(const PixelBuffer& picture, std::int32_t quality, int threads,
                  std::vector<std::uint8_t>* file) const override;
    Status Decode(const std::uint8_t* data, std::size_t size, int threads, const PixelBuffer& out) const override;
};
