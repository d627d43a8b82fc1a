/*
 * Turns the text of a codecs file into checked CommandCodecDefinition values. Read takes the bytes
 * from disk under a size limit and hands them to Parse, which goes line by line and collects keys
 * in one Section at a time. Finish closes a section when the next header or the end of the text
 * arrives. Definitions gather in a local list and reach the caller's vector only after the last
 * line has passed, so a failure adds nothing to it.
 */
#include "adapters/command/CodecsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/ErrorText.h"

namespace {

// '\r' counts as blank, so a file with CRLF line ends parses like one with LF. Text of blanks
// alone gives an empty string.
std::string Trim(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return std::string();
    const std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// The value without a comment: from a ; or # at its start or after a blank.
std::string WithoutComment(const std::string& value) {
    // A value that starts with a mark is empty: "library = # none" is then refused as an empty
    // library.
    if (!value.empty() && (value[0] == ';' || value[0] == '#')) return std::string();
    // The mark needs a blank before it, so "a#b" stays whole, while ".myc ; note" is cut at index
    // 5 and trimmed to ".myc".
    for (std::size_t i = 1; i < value.size(); ++i) {
        if ((value[i] == ';' || value[i] == '#') && (value[i - 1] == ' ' || value[i - 1] == '\t')) {
            return Trim(value.substr(0, i));
        }
    }
    return value;
}

// Serves section names and extensions. '/' is not among these, so an extension cannot add a folder
// to the file names CommandCodec builds from it.
bool NameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// Sets `picture` only on success and `why` only on failure. No value parsed here yields kPng, and
// CommandCodec::Encode relies on that: it writes a PPM for whatever is not kBmp.
bool ParsePicture(const std::string& value, CommandCodecDefinition::Picture* picture, std::string* why) {
    if (value == "bmp") {
        *picture = CommandCodecDefinition::Picture::kBmp;
    } else if (value == "ppm") {
        *picture = CommandCodecDefinition::Picture::kPpm;
    } else if (value == "png") {
        *why = "png pictures are not handled by this build yet; use bmp or ppm";
        return false;
    } else {
        *why = "picture format '" + value + "' is not bmp, ppm or png";
        return false;
    }
    return true;
}

// The section being read. `keys` holds the keys seen so far, since the defaults in `codec` cannot
// tell a line that was left out from one that was written.
struct Section {
    CommandCodecDefinition codec;
    std::set<std::string> keys;
};

// Checks what only a whole section can show, then moves its codec out, so the caller must start a
// fresh Section before reading on. A missing key is reported at the section's header line, not at
// the line reached.
Status Finish(Section* section, std::vector<CommandCodecDefinition>* codecs) {
    for (const char* key : {"encode", "decode", "extension"}) {
        if (section->keys.count(key) == 0) {
            return Status::Error(section->codec.source + ": [" + section->codec.name + "] has no " + key + " line");
        }
    }
    // Waits until the section ends because `input` may stand on any of its lines. With "input =
    // bmp" and no decoded line, the decoder's picture is bmp too, not the struct's default of ppm.
    if (section->keys.count("decoded") == 0) section->codec.decoded = section->codec.input;
    codecs->push_back(std::move(section->codec));
    return Status();
}

}  // namespace

std::string CodecsFile::DefaultPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME falls through to HOME. An empty result makes CommandCodec::Load
    // give no codecs and no failure.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/mozaro/codecs.ini";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/mozaro/codecs.ini";
    return std::string();
}

Status CodecsFile::Read(const std::string& path, bool mustExist, std::vector<CommandCodecDefinition>* codecs) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the fstat below
    // then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Saved at once, because later calls may change errno.
        const int error = errno;
        // Only absence is excused: a default file that exists but may not be read is still a
        // failure.
        if (!mustExist && error == ENOENT) return Status();
        return Status::Error(path + ": " + ErrorText::For(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Status::Error(path + ": not a regular file");
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int error = errno;
            ::close(fd);
            return Status::Error(path + ": " + ErrorText::For(error));
        }
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
        // Checked after each chunk, so `text` outgrows the limit by at most one buffer. A file of
        // exactly kMostBytes passes.
        if (text.size() > kMostBytes) {
            ::close(fd);
            return Status::Error(path + ": larger than a codecs file may be (1 MiB)");
        }
    }
    ::close(fd);
    return Parse(text, path, codecs);
}

Status CodecsFile::Parse(const std::string& text, const std::string& where, std::vector<CommandCodecDefinition>* codecs) {
    std::vector<CommandCodecDefinition> result;
    std::set<std::string> names;
    Section section;
    bool inSection = false;
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // The last line may lack its '\n'. `at` then becomes size + 1, which ends the loop.
        if (end == std::string::npos) end = text.size();
        const std::string raw = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        const std::string here = where + ":" + std::to_string(lineNumber);
        auto fail = [&here](const std::string& why) { return Status::Error(here + ": " + why); };
        // Refused before anything is stored, since a NUL would cut a string short wherever it is
        // used as a C string.
        if (raw.find('\0') != std::string::npos) return fail("a NUL byte");
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const std::string header = WithoutComment(line);
            // `header` holds at least the '[', so back() is valid, and a lone "[" fails here,
            // which keeps size() - 2 from wrapping. "[abc] ; mine" becomes "[abc]" and gives the
            // name "abc".
            if (header.back() != ']') return fail("a section line must be [NAME]");
            const std::string name = header.substr(1, header.size() - 2);
            if (name.empty() || name.size() > 64) return fail("a codec's name has 1 to 64 characters");
            for (char c : name) {
                if (!NameCharacter(c)) return fail("a codec's name has only letters, digits, '-', '_' and '.': [" + name + "]");
            }
            if (!names.insert(name).second) return fail("a second [" + name + "]");
            if (inSection) {
                Status status = Finish(&section, &result);
                if (!status.Ok()) return status;
            }
            section = Section{};
            section.codec.name = name;
            section.codec.source = here;
            inSection = true;
            continue;
        }
        // The first '=' divides the line, so a command may hold more of them: "encode = enc
        // --q={quality}" has the value "enc --q={quality}".
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) return fail("not a [NAME] or key = value line");
        const std::string key = Trim(line.substr(0, equals));
        const std::string rawValue = Trim(line.substr(equals + 1));
        if (!inSection) return fail("'" + key + "' before the first [NAME]");
        static const char* const kKeys[] = {"encode", "decode", "input", "decoded", "extension", "timeout", "library"};
        bool known = false;
        for (const char* k : kKeys) known = known || key == k;
        if (!known) {
            return fail("unknown key '" + key + "' (there are encode, decode, input, decoded, extension, timeout, library)");
        }
        // A repeated key is an error rather than an override. The same set tells Finish which keys
        // were given.
        if (!section.keys.insert(key).second) return fail("a second '" + key + "' in [" + section.codec.name + "]");
        CommandCodecDefinition& codec = section.codec;
        std::string why;
        if (key == "encode" || key == "decode") {
            // A command keeps its ; and # (quoted, they are ordinary characters; unquoted,
            // the splitter refuses them), so it has no comment.
            CommandTemplate command;
            Status status = CommandTemplate::Parse(rawValue, &command);
            if (!status.Ok()) return fail(key + ": " + status.Message());
            if (!command.Uses(CommandTemplate::kInput)) return fail(key + ": the command has no {input}");
            if (key == "encode" && !command.Uses(CommandTemplate::kQuality)) {
                return fail("encode: the command has no {quality}, so every quality would give the same file");
            }
            if (key == "decode" && command.Uses(CommandTemplate::kQuality)) {
                return fail("decode: {quality} is not known when decoding");
            }
            (key == "encode" ? codec.encode : codec.decode) = std::move(command);
            (key == "encode" ? codec.encodeLine : codec.decodeLine) = rawValue;
            continue;
        }
        const std::string value = WithoutComment(rawValue);
        if (key == "input" || key == "decoded") {
            if (!ParsePicture(value, key == "input" ? &codec.input : &codec.decoded, &why)) return fail(key + ": " + why);
        } else if (key == "extension") {
            // The size includes the dot, hence 2 to 16 here for 1 to 15 characters after it.
            if (value.size() < 2 || value.size() > 16 || value[0] != '.') {
                return fail("extension: '" + value + "' is not a dot and 1 to 15 characters");
            }
            for (char c : value) {
                if (!NameCharacter(c)) return fail("extension: '" + value + "' has a character other than letters, digits, '-', '_' and '.'");
            }
            codec.extension = value;
        } else if (key == "timeout") {
            double seconds = 0.0;
            const char* first = value.data();
            const char* last = first + value.size();
            // from_chars ignores the locale and stops at the first character it cannot use: "10s"
            // reads as 10 with ptr at the 's', so the test against `last` refuses it.
            const std::from_chars_result parsed = std::from_chars(first, last, seconds);
            // Not below a millisecond, not above a day; no nan or inf, which from_chars reads.
            if (value.empty() || parsed.ec != std::errc() || parsed.ptr != last || !(seconds >= 0.001) ||
                !(seconds <= 86400.0)) {
                return fail("timeout: '" + value + "' is not a number of seconds from 0.001 to 86400");
            }
            codec.timeoutSeconds = seconds;
        } else {  // library
            if (value.empty()) return fail("library: empty");
            codec.library = value;
        }
    }
    // No header follows the last section, so it is closed here. Text without a section gives no
    // codecs and no failure.
    if (inSection) {
        Status status = Finish(&section, &result);
        if (!status.Ok()) return status;
    }
    codecs->insert(codecs->end(), std::make_move_iterator(result.begin()), std::make_move_iterator(result.end()));
    return Status();
}
