#pragma once

#include <cstdint>
#include <string>

#include "adapters/command/CommandTemplate.h"

// One codec of a codecs file (CodecsFile), checked: what CommandCodec runs.
struct CommandCodecDefinition {
    enum class Picture { kBmp, kPpm, kPng };

    std::string name;     // the section's name; the codec is "cmd:" + name
    CommandTemplate encode;  // uses {input} and {quality}; {output}, or its standard output
    CommandTemplate decode;  // uses {input}; {output}, or its standard output
    Picture input = Picture::kPpm;    // the picture handed to the encoder
    Picture decoded = Picture::kPpm;  // the picture the decoder writes (read by its first bytes)
    std::string extension;            // ".myc"
    double timeoutSeconds = 60.0;     // for each command
    std::string library;              // the library line; empty: "outside command <program>"
    std::string encodeLine;           // the lines as written, for Settings()
    std::string decodeLine;
    std::string source;               // "file:line" of its section, for messages
};
