#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One scripted session of the command-line runner: load a picture, build the codecs
// its steps use over it as opening a file in the window builds both, run the steps in
// order as the two transform commands do, save the result.
class CliSession {
public:
    enum class Codec { Cosine, Wavelet };
    struct Step {
        Codec codec;
        std::int32_t quality;  // already clamped to 1..100
    };

    // Parses "dct:Q" or "wavelet:Q"; false for anything else.
    static bool ParseStep(const std::string& text, Step* step);

    // Runs the session; returns the process exit status (0 done, 1 picture could not
    // be read, processed or written) after printing one line on stderr for a failure.
    static int Run(const std::string& input, const std::string& output, const std::vector<Step>& steps);
};
