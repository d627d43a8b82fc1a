#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One codec step, the one type of it that the command line, the lab and the lab
// window share: a codec and a quality.
struct LabStep {
    enum class Codec { Cosine, Wavelet };
    Codec codec = Codec::Cosine;
    std::int32_t quality = 50;  // 1..100

    // The command line's spelling, "dct:Q" or "wavelet:Q": Q is a whole number by
    // the command line's rule (NumberText), clamped to 1..100 (CodecRun::ClampQuality);
    // nullopt for anything else.
    static std::optional<LabStep> Parse(std::string_view text);

    // "dct" or "wavelet".
    const char* CodecName() const { return codec == Codec::Cosine ? "dct" : "wavelet"; }
    // "dct:50" or "wavelet:50", what Parse reads.
    std::string Text() const { return std::string(CodecName()) + ":" + std::to_string(quality); }
    bool operator==(const LabStep&) const = default;
};
