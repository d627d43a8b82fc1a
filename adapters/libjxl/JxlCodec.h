#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lab/ReferenceCodec.h"

// JPEG XL through libjxl: lossy VarDCT at effort 7 (cjxl's default) from 8-bit sRGB
// samples, at the Butteraugli distance that libjxl 0.7's cjxl chooses for `-q Q`
// (Distance), and decoded by libjxl's own decoder into 8-bit sRGB. libjxl's bytes and
// pixels are the same for every thread count, so both run on the threads given.
// Built without libjxl, Available() is false and every call reports why.
class JxlCodec final : public ReferenceCodec {
public:
    // True when this build has libjxl.
    static bool Available();
    // The codec, whether or not it is available (then each call reports why).
    static std::unique_ptr<ReferenceCodec> Create();

    // The distance a quality 1..100 codes at: cjxl 0.7's, held within the library's
    // 0.1..25 (cjxl itself codes 100 losslessly and refuses 1..4).
    static double Distance(std::int32_t quality);

    std::string Name() const override { return "jxl"; }
    std::string Library() const override;
    std::string Settings() const override;
    std::string Knob(std::int32_t quality) const override;
    std::string Extension() const override { return ".jxl"; }

    Status Encode(const PixelBuffer& picture, std::int32_t quality, int threads,
                  std::vector<std::uint8_t>* file) const override;
    Status Decode(const std::uint8_t* data, std::size_t size, int threads, const PixelBuffer& out) const override;

    // The bytes one Decode of a width x height picture takes at its peak; Decode
    // refuses a picture whose bytes the process cannot have (core/MemoryRoom).
    static std::uint64_t WorkingBytes(std::int32_t width, std::int32_t height);
};
