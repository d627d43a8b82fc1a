/*
 * Splits a command line in one left-to-right pass and later joins the pieces of each word into an
 * argument. A piece is either literal text or the index of a placeholder, so values enter after
 * the splitting is over and are not scanned again. Parse builds a local object and hands it over
 * once the whole line is accepted; a failed call leaves the caller's object as it was. Program and
 * Expand need a successful Parse first.
 */
#include "adapters/command/CommandTemplate.h"

#include <cstring>

namespace {

// Indexed by Placeholder, so the order must follow the enum: the index found here also selects the
// slot in m_uses and in the values given to Expand.
const char* const kNames[CommandTemplate::kPlaceholders] = {"input", "output", "quality"};

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

Status CommandTemplate::Parse(const std::string& line, CommandTemplate* command) {
    CommandTemplate result;
    // The pieces of the word being read. inWord is kept apart from them because a word can have
    // begun and still have no piece, as after ''.
    std::vector<Piece> word;
    bool inWord = false;
    // Text after a placeholder needs a piece of its own; other text joins the last piece. So
    // a{input}b becomes three pieces: "a", placeholder 0 and "b".
    auto addText = [&word](char c) {
        if (word.empty() || word.back().placeholder >= 0) word.push_back(Piece{});
        word.back().text += c;
    };
    std::size_t i = 0;
    const std::size_t n = line.size();
    // A brace at line[i]: a placeholder or a doubled brace; advances i past it.
    auto brace = [&](std::string* why) -> bool {
        // Tested before the placeholder search, so {{input}} yields the literal text {input}: the
        // first pair gives {, the name is plain text, and the last pair gives }.
        if (i + 1 < n && line[i + 1] == line[i]) {
            addText(line[i]);
            i += 2;
            return true;
        }
        if (line[i] == '{') {
            const std::size_t close = line.find('}', i);
            if (close != std::string::npos) {
                const std::string name = line.substr(i + 1, close - i - 1);
                for (int p = 0; p < kPlaceholders; ++p) {
                    if (name == kNames[p]) {
                        Piece piece;
                        piece.placeholder = p;
                        word.push_back(piece);
                        result.m_uses[p] = true;
                        i = close + 1;
                        return true;
                    }
                }
                *why = "unknown placeholder {" + name + "} (there are {input}, {output} and {quality}; {{ gives a brace)";
                return false;
            }
        }
        *why = std::string("a lone '") + line[i] + "' (write " + line[i] + line[i] + " for a brace)";
        return false;
    };
    while (i < n) {
        const char c = line[i];
        if (Blank(c)) {
            if (inWord) {
                result.m_words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
            ++i;
            continue;
        }
        // Refused only where a word starts; in a#b or a~b they are ordinary text.
        if (!inWord && (c == '#' || c == '~')) {
            return Status::Error(std::string("'") + c + "' at the start of a word is shell syntax, which is not run here; quote it to mean it literally");
        }
        inWord = true;
        std::string why;
        if (c == '\'') {
            const std::size_t close = line.find('\'', i + 1);
            if (close == std::string::npos) return Status::Error("a ' is not closed");
            // An empty '' still makes an argument, so the piece list may stay empty.
            ++i;
            while (i < close) {
                if (line[i] == '{' || line[i] == '}') {
                    // A placeholder's name has no quote, so it cannot run past the closing one.
                    if (!brace(&why)) return Status::Error(why);
                } else {
                    addText(line[i++]);
                }
            }
            i = close + 1;
        } else if (c == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const char d = line[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // A backslash before any other character stays in the text, and that character is
                // read on the next round.
                if (d == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    addText(line[i + 1]);
                    i += 2;
                } else if (d == '{' || d == '}') {
                    if (!brace(&why)) return Status::Error(why);
                } else {
                    addText(d);
                    ++i;
                }
            }
            if (!closed) return Status::Error("a \" is not closed");
        } else if (c == '\\') {
            if (i + 1 >= n) return Status::Error("a backslash ends the line");
            addText(line[i + 1]);
            i += 2;
        } else if (c == '{' || c == '}') {
            if (!brace(&why)) return Status::Error(why);
        } else if (std::strchr(";|&<>()$`*?", c) != nullptr) {
            // strchr also matches the terminator of its string, so an unquoted zero byte is
            // refused here too.
            return Status::Error(std::string("'") + c + "' is shell syntax, which is not run here; quote it to mean it literally");
        } else {
            addText(c);
            ++i;
        }
    }
    // The last word has no blank after it to store it.
    if (inWord) result.m_words.push_back(std::move(word));
    if (result.m_words.empty()) return Status::Error("no command");
    const std::vector<Piece>& program = result.m_words.front();
    // Adjacent literal text is one piece, so my"enc" passes as myenc, while '' has no piece and is
    // refused. Program depends on this check when it takes the first piece unchecked.
    if (program.size() != 1 || program.front().placeholder >= 0 || program.front().text.empty()) {
        return Status::Error("the program must be a plain name, not empty and without placeholders");
    }
    *command = std::move(result);
    return Status();
}

const std::string& CommandTemplate::Program() const { return m_words.front().front().text; }

std::vector<std::string> CommandTemplate::Expand(const std::string (&values)[kPlaceholders]) const {
    std::vector<std::string> arguments;
    arguments.reserve(m_words.size());
    for (const std::vector<Piece>& word : m_words) {
        std::string argument;
        // With "q=" followed by placeholder 2 and values[2] being "75", the argument is "q=75". A
        // word without pieces still gives an empty argument, which keeps later arguments in
        // position.
        for (const Piece& piece : word) argument += piece.placeholder >= 0 ? values[piece.placeholder] : piece.text;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}
