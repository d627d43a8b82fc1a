#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lab/ReferenceCodec.h"

// The reference codecs this program knows, by the names the command line, CSV and
// JSON use: every built-in name ("jpeg", "jpeg420", "webp", "avif", "jxl", "j2k"),
// whether this build has it, why not when not, and a factory by name. Two kinds of
// source: the built-in adapters (one line each in ReferenceCodecs.cpp) and families
// of codecs named by a prefix and a name of the user's ("cmd:NAME", the codecs run
// as outside commands), which are made on request and so are never listed.
class ReferenceCodecs {
public:
    struct Entry {
        std::string name;
        bool available = false;
        std::string missing;  // why not, when not: "libavif not found when this program was built"
    };
    // Every built-in name, in the order --help and `--codec=all` give them.
    static const std::vector<Entry>& Known();
    // The names this build has, in that order.
    static std::vector<std::string> AvailableNames();

    // True for a name of a reference codec, whether or not this build has it: a
    // built-in name, or a family's "prefix:rest". For readers of files that another
    // build may have written (--bdrate's CSV).
    static bool Knows(const std::string& name);

    // The codec called `name` (a built-in name or a family's "prefix:rest"); nullptr
    // with the reason in `why` for a name that is unknown or that this build lacks.
    // `codecsFile`: where "cmd:NAME" codecs are defined (--codecs=FILE); empty for the
    // default file (docs/own-codecs.md).
    static std::unique_ptr<ReferenceCodec> Make(const std::string& name, std::string* why,
                                                const std::string& codecsFile = {});
};
