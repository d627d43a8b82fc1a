#include "lab/LabStep.h"

#include "codec/CodecRun.h"
#include "lab/NumberText.h"

std::optional<LabStep> LabStep::Parse(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(0, colon);
    LabStep step;
    if (name == "dct") {
        step.codec = Codec::Cosine;
    } else if (name == "wavelet") {
        step.codec = Codec::Wavelet;
    } else {
        return std::nullopt;
    }
    // The one rule for whole numbers (strtoll alone would also take leading white
    // space and control characters); out-of-range values saturate and are then
    // clamped like any other quality.
    long long value = 0;
    if (!NumberText::ParseInteger(text.substr(colon + 1), &value)) return std::nullopt;
    step.quality = CodecRun::ClampQuality(value);
    return step;
}
