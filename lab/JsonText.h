#pragma once

#include <string>
#include <string_view>

// Text in the lab's JSON outputs (the command line's, the data set's summary).
class JsonText {
public:
    // `text` as a JSON string, in quotes: quotes and backslashes escaped, control
    // characters as \u00XX, every other byte (UTF-8 included) as it is.
    static std::string Quoted(std::string_view text);
};
