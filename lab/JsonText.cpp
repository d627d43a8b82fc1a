/*
 * Builds a quoted JSON string byte by byte, escaping as it copies.
 */
#include "lab/JsonText.h"

#include <cstdio>

std::string JsonText::Quoted(std::string_view text) {
    std::string out = "\"";
    // Unsigned, or UTF-8 bytes from 0x80 up could compare below 0x20.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
