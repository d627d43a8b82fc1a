#pragma once

#include <string>
#include <vector>

#include "core/Status.h"

// One command line of a codecs file, split into arguments once, when the file is
// read, and filled in for each run. There is no shell: the program splits the line
// itself, and a placeholder's value always lands inside the one argument it was
// written in, whatever it holds (spaces, quotes, ";", "$(...)").
//
// Splitting (docs/own-codecs.md):
//  - blanks (spaces, tabs) outside quotes separate arguments;
//  - '...' keeps every character as it is, backslashes too;
//  - "..." keeps every character except that \" gives " and \\ gives \;
//  - outside quotes, a backslash keeps the next character as it is;
//  - the parts of one argument join up: a"b c"'d' is the one argument "ab cd";
//  - {input}, {output} and {quality} are replaced everywhere, in quotes or not;
//    {{ and }} give a brace; any other brace is refused;
//  - shell syntax outside quotes (; | & < > ( ) $ ` * ? and a word starting with
//    # or ~) is refused rather than passed on, since it would not do what a shell
//    does; quoted, it is an ordinary character.
class CommandTemplate {
public:
    enum Placeholder { kInput, kOutput, kQuality, kPlaceholders };

    // Splits `line`; failed with the reason (no file or line: the caller adds them).
    static Status Parse(const std::string& line, CommandTemplate* command);

    bool Uses(Placeholder placeholder) const { return m_uses[placeholder]; }
    // The program, as written (looked up in PATH when it has no slash).
    const std::string& Program() const;
    // The arguments, program first, with each placeholder replaced by its value.
    std::vector<std::string> Expand(const std::string (&values)[kPlaceholders]) const;

private:
    struct Piece {
        int placeholder = -1;  // or kInput.. kQuality
        std::string text;      // when no placeholder
    };
    std::vector<std::vector<Piece>> m_words;
    bool m_uses[kPlaceholders] = {false, false, false};
};
