#pragma once

#include <string>
#include <vector>

#include "adapters/command/CommandCodecDefinition.h"
#include "core/Status.h"

// The file of the user's own codecs (docs/own-codecs.md): sections [NAME], one a codec,
// of "key = value" lines; lines starting with ; or # are comments, and so is the end of
// a value line other than a command from a blank followed by ; or #. Every key and
// value is checked, and the first fault is reported as "file:line: reason".
class CodecsFile {
public:
    // The default place: $XDG_CONFIG_HOME/mozaro/codecs.ini, with ~/.config for an
    // unset (or relative) XDG_CONFIG_HOME; empty when neither it nor HOME is set.
    static std::string DefaultPath();

    // Reads the file at `path`. With `mustExist` false (the default file), a file that
    // is not there gives no codecs and no failure.
    static Status Read(const std::string& path, bool mustExist, std::vector<CommandCodecDefinition>* codecs);
    // The same for the text of a file; `where` names it in messages.
    static Status Parse(const std::string& text, const std::string& where, std::vector<CommandCodecDefinition>* codecs);

    // The largest file read.
    static constexpr std::size_t kMostBytes = 1 << 20;
};
