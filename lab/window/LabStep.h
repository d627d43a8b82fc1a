#pragma once

#include <cstdint>
#include <string>

// One step of a lab session: a codec and a quality, as mozaro-cli writes it.
struct LabStep {
    enum class Codec { Cosine, Wavelet };
    Codec codec = Codec::Cosine;
    std::int32_t quality = 50;  // 1..100

    // "dct:50" or "wavelet:50", the command line's spelling.
    std::string Text() const {
        std::string text = codec == Codec::Cosine ? "dct:" : "wavelet:";
        text += std::to_string(quality);
        return text;
    }
    bool operator==(const LabStep&) const = default;
};
