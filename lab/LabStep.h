#pragma once

#include <cstdint>
#include <string>

// One codec step as the lab and mozaro-cli write it: a codec and a quality.
struct LabStep {
    enum class Codec { Cosine, Wavelet };
    Codec codec = Codec::Cosine;
    std::int32_t quality = 50;  // 1..100

    // "dct" or "wavelet".
    const char* CodecName() const { return codec == Codec::Cosine ? "dct" : "wavelet"; }
    // "dct:50" or "wavelet:50", the command line's spelling.
    std::string Text() const { return std::string(CodecName()) + ":" + std::to_string(quality); }
    bool operator==(const LabStep&) const = default;
};
