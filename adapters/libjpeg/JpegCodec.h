#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lab/ReferenceCodec.h"

// JPEG through libjpeg-turbo as its cjpeg writes it, in two settings:
//  - "jpeg":    cjpeg -quality Q -sample 1x1 -optimize: YCbCr 4:4:4;
//  - "jpeg420": cjpeg -quality Q -optimize: YCbCr 4:2:0, cjpeg's own default.
// Both use the standard quantisation tables scaled by the quality as cjpeg scales
// them (below quality 25 some entries pass 255, and the file is then extended rather
// than baseline, as cjpeg's is), Huffman tables optimised for the picture, the
// accurate integer DCT and a JFIF header without a density. The bytes equal cjpeg's
// for the same pixels given as a PPM file. Decoding is JpegReader's, djpeg's defaults.
// libjpeg runs on one thread, so the thread count changes nothing.
class JpegCodec : public ReferenceCodec {
public:
    enum class Sampling { Full444, Half420 };

    explicit JpegCodec(Sampling sampling) : m_sampling(sampling) {}

    // True when this build has libjpeg-turbo; without it Encode and Decode fail with
    // "not available in this build".
    static bool Available();
    // The codec of a name ("jpeg", "jpeg420"), or null for any other.
    static std::unique_ptr<ReferenceCodec> Make(const std::string& name);
    // The names Make knows, in the order the lab lists them.
    static std::vector<std::string> Names();

    std::string Name() const override;
    std::string Library() const override;
    std::string Settings() const override;
    std::string Knob(std::int32_t quality) const override;
    std::string Extension() const override { return ".jpg"; }

    Status Encode(const PixelBuffer& picture, std::int32_t quality, int threads,
                  std::vector<std::uint8_t>* file) const override;
    Status Decode(const std::uint8_t* data, std::size_t size, int threads, const PixelBuffer& out) const override;

private:
    Sampling m_sampling;
};
