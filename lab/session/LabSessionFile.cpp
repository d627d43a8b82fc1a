/*
 * Turns a saved lab session into "key = value" text and back, and reads or hashes files on disk
 * for it. Write puts out the version line and then one line a field. Read checks the whole text
 * first, then goes row by row into a local session, which it hands over once the checks that need
 * every row have passed. The helpers come in pairs, one for writing and one for reading, so a
 * change to one side needs the same change on the other. Load fetches text without parsing it, and
 * HashFile gives a digest in the form the picture-sha256 key takes.
 */
#include "lab/session/LabSessionFile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>

#include "core/ErrorText.h"
#include "lab/NumberText.h"
#include "lab/Sha256.h"

namespace {

constexpr std::string_view kMagic = "mozaro-lab-session";

using Problem = LabSessionFile::Problem;
using Kind = LabSessionFile::Problem::Kind;

// Strips spaces and tabs only; the view returned still points into the caller's text, so it lives
// no longer than that text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Whether `s` is well-formed UTF-8: no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool IsUtf8(std::string_view s) {
    // Each round reads one lead byte, which tells how many bytes follow, and gathers the code
    // point in `cp`. A NUL counts as valid here, so Read looks for it separately.
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int more = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // Leads 0xC0 and 0xC1 are left out of this range because they could only start
            // overlong forms, so a two-byte sequence needs no lower bound later.
            more = 1;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07u;
        } else {
            // A continuation byte where a lead should be (0x80 to 0xBF), or a lead of 0xC0, 0xC1
            // or above 0xF4.
            return false;
        }
        // The lead and its `more` bytes must all fit, or the loop below would read past the end:
        // with two bytes left, a three-byte lead gives 2 <= 2 and is refused.
        if (s.size() - i <= static_cast<std::size_t>(more)) return false;
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0u) != 0x80u) return false;
            // Six bits come from each following byte: C3 A9 starts as 0x03 and becomes 0x03 << 6 |
            // 0x29 = 0xE9.
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // The lead byte alone does not rule these out: E0 80 80 gives 0 (overlong), ED A0 80 gives
        // 0xD800 (a surrogate) and F4 90 80 80 gives 0x110000 (past the end).
        if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += 1 + static_cast<std::size_t>(more);
    }
    return true;
}

// A path in double quotes: backslash and quote escaped, control characters as \n, \r,
// \t or \xHH.
std::string Quote(const std::string& s) {
    static const char* const kHex = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : s) {
        // Unsigned, because a plain char may be negative for bytes from 0x80 on; those would then
        // pass the c < 0x20 test and be escaped instead of copied as UTF-8.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            // Two digits in every case, high half first, as Unquote reads exactly two: 0x1B
            // becomes \x1b.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Gives -1 for anything but a hex digit, which the caller must test before combining two results.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The inverse of Quote; false for anything it would not write (\x00 and \x80 on
// included, so that the path stays UTF-8 and holds no NUL).
bool Unquote(std::string_view s, std::string* out) {
    // The size test comes first because a lone quote is both the first and the last character and
    // would pass the other two.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    s = s.substr(1, s.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') return false;
        if (c != '\\') {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
            text += c;
            continue;
        }
        // A backslash with nothing after it: in "abc\" the last quote was taken off as the closing
        // one, leaving the backslash at the end.
        if (++i >= s.size()) return false;
        switch (s[i]) {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'x': {
            // `i` stands on the x, so the x and two digits need three characters from here.
            if (s.size() - i < 3) return false;
            const int hi = HexDigit(s[i + 1]);
            const int lo = HexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return false;
            const int v = hi * 16 + lo;
            if (v == 0 || v >= 0x80) return false;
            text += static_cast<char>(v);
            // Leaves `i` on the second digit; the loop's own step moves past it.
            i += 2;
            break;
        }
        default: return false;
        }
    }
    if (text.empty()) return false;
    *out = std::move(text);
    return true;
}

// The shortest text that reads back as the same double.
std::string Real(double v) {
    // Shortest form needs far less than this, so the result code is not looked at. No terminator
    // is written, hence the string is built up to r.ptr.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// Takes a number from `low` to `high`, both included, and leaves `out` alone otherwise. The range
// test is written as a negation so that a NaN, which fails every comparison, is refused too.
bool ReadReal(std::string_view text, double low, double high, double* out) {
    double v = 0.0;
    // "0" and the like: ParseReal reads them, refusing only what underflows.
    if (!NumberText::ParseReal(text, &v) || !(v >= low && v <= high)) return false;
    *out = v == 0.0 ? 0.0 : v;  // no -0
    return true;
}

// A step as the command line writes it, and only so: "dct:050" or "dct:500" (which
// the command line would clamp) are not a file's.
bool ReadStep(std::string_view text, LabStep* out) {
    const std::optional<LabStep> step = LabStep::Parse(text);
    if (!step || step->Text() != text) return false;
    *out = *step;
    return true;
}

// Used by Write for the text and by Read for matching it, so the names cannot drift apart. A new
// value needs a case here and a place in the list Read goes through.
const char* CompareName(LabSessionFile::Compare c) {
    switch (c) {
    case LabSessionFile::Compare::Swipe: return "swipe";
    case LabSessionFile::Compare::SideBySide: return "side-by-side";
    case LabSessionFile::Compare::Flicker: return "flicker";
    }
    return "swipe";
}

// The largest scroll offset taken: beyond any picture's side in pixels.
constexpr double kMaxScroll = 1e9;

}  // namespace

std::string LabSessionFile::Problem::Message() const {
    std::string where = line > 0 ? "line " + std::to_string(line) + ": " : std::string();
    switch (kind) {
    case Kind::TooLarge: return "larger than " + std::to_string(kMaxBytes) + " bytes";
    case Kind::NotText:
        return where + "not text (a NUL byte, a line over " + std::to_string(kMaxLine) + " bytes, or not UTF-8)";
    case Kind::NotASession: return "not a lab session (no \"mozaro-lab-session 1\" line first)";
    case Kind::NewerVersion: return "written by a newer lab (a version above " + std::to_string(kVersion) + ")";
    case Kind::NotKeyValue: return where + "not \"key = value\"";
    case Kind::Repeated: return where + key + " given twice";
    case Kind::BadValue: return where + "bad value for " + key;
    case Kind::TooManySteps: return where + "more than " + std::to_string(kMaxSteps) + " steps";
    case Kind::Missing: return "no " + key;
    case Kind::PositionPastSteps: return where + "position past the steps";
    }
    return "damaged";
}

std::string LabSessionFile::Write() const {
    std::string out;
    out.append(kMagic).append(" ").append(std::to_string(kVersion)).append("\n");
    out += "picture = " + Quote(picture) + "\n";
    out += "picture-sha256 = " + sha256 + "\n";
    for (const LabStep& s : steps) out += "step = " + s.Text() + "\n";
    out += "position = " + std::to_string(position) + "\n";
    out += "live = " + live.Text() + "\n";
    out += std::string("live-shown = ") + (liveShown ? "yes" : "no") + "\n";
    out += std::string("compare = ") + CompareName(compare) + "\n";
    out += "zoom = " + (zoom ? Real(*zoom) : std::string("fit")) + "\n";
    out += "scroll = " + Real(scrollX) + " " + Real(scrollY) + "\n";
    out += "divider = " + Real(divider) + "\n";
    std::string metrics;
    for (const auto& [on, name] :
         {std::pair{msssim, "msssim"}, {ssimulacra2, "ssimulacra2"}, {butteraugli, "butteraugli"}})
        if (on) metrics += (metrics.empty() ? "" : " ") + std::string(name);
    // An explicit word for the empty set, so the row has a value and Read clears the flags on it.
    out += "metrics = " + (metrics.empty() ? std::string("none") : metrics) + "\n";
    return out;
}

std::optional<LabSessionFile::Problem> LabSessionFile::Read(std::string_view text, LabSessionFile* out,
                                                            std::vector<std::string>* unknown) {
    // Size is tested before the scans below, so an oversized text costs no more than this
    // comparison.
    if (text.size() > kMaxBytes) return Problem{Kind::TooLarge, 0, {}};
    if (text.find('\0') != std::string_view::npos || !IsUtf8(text)) return Problem{Kind::NotText, 0, {}};
    // The byte-order mark some editors put first.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Starts with the struct's defaults, which is what an absent optional key leaves in force.
    LabSessionFile f;
    std::vector<std::string> skipped;
    std::vector<std::string> seen;
    int positionLine = 0;
    bool havePosition = false;
    long long position = 0;
    std::size_t at = 0;
    int line = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last row without a newline ends at the text's end; `at` then becomes size + 1, which
        // ends the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view row = text.substr(at, end - at);
        at = end + 1;
        ++line;
        // Measured before the carriage return is dropped, so a row ending in \r\n has that byte
        // counted.
        if (row.size() > kMaxLine) return Problem{Kind::NotText, line, {}};
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        if (line == 1) {
            const std::string_view first = Trim(row);
            // The name, one space and at least one more character: "mozaro-lab-session 1" is 18 +
            // 2 = 20 long, the least accepted. The space test keeps out longer names that merely
            // begin alike.
            if (first.substr(0, kMagic.size()) != kMagic || first.size() < kMagic.size() + 2 ||
                first[kMagic.size()] != ' ')
                return Problem{Kind::NotASession, 1, {}};
            long long version = 0;
            if (!NumberText::ParseInteger(first.substr(kMagic.size() + 1), &version) || version < 1)
                return Problem{Kind::NotASession, 1, {}};
            if (version > kVersion) return Problem{Kind::NewerVersion, 1, {}};
            continue;
        }
        const std::string_view trimmed = Trim(row);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        // Splits at the first equals sign, so a value may hold more of them: picture = "a=b.png"
        // keeps its whole path.
        const std::size_t eq = trimmed.find('=');
        if (eq == std::string_view::npos) return Problem{Kind::NotKeyValue, line, {}};
        const std::string_view keyText = Trim(trimmed.substr(0, eq));
        const std::string_view value = Trim(trimmed.substr(eq + 1));
        if (keyText.empty()) return Problem{Kind::NotKeyValue, line, {}};
        const std::string key(keyText);
        const auto bad = [&] { return Problem{Kind::BadValue, line, key}; };
        if (key != "step") {
            for (const std::string& k : seen)
                if (k == key) return Problem{Kind::Repeated, line, key};
            // Unknown keys are entered as well, so one of those given twice is also refused.
            seen.push_back(key);
        }
        if (key == "picture") {
            if (!Unquote(value, &f.picture)) return bad();
        } else if (key == "picture-sha256") {
            if (value.size() != 64) return bad();
            for (const char c : value)
                if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return bad();
            f.sha256 = std::string(value);
        } else if (key == "step") {
            if (f.steps.size() >= kMaxSteps) return Problem{Kind::TooManySteps, line, key};
            LabStep step;
            if (!ReadStep(value, &step)) return bad();
            f.steps.push_back(step);
        } else if (key == "position") {
            // Only the sign can be checked here, since step rows may still follow; the upper bound
            // waits until the loop is done.
            if (!NumberText::ParseInteger(value, &position) || position < 0) return bad();
            havePosition = true;
            positionLine = line;
        } else if (key == "live") {
            if (!ReadStep(value, &f.live)) return bad();
        } else if (key == "live-shown") {
            if (value != "yes" && value != "no") return bad();
            f.liveShown = value == "yes";
        } else if (key == "compare") {
            bool found = false;
            for (const Compare c : {Compare::Swipe, Compare::SideBySide, Compare::Flicker})
                if (value == CompareName(c)) {
                    f.compare = c;
                    found = true;
                }
            if (!found) return bad();
        } else if (key == "zoom") {
            if (value == "fit") {
                f.zoom.reset();
            } else {
                double z = 0.0;
                // The compare view's own range, 1/64 to 32: every zoom it saves opens again.
                if (!ReadReal(value, 1.0 / 64, 32.0, &z)) return bad();
                f.zoom = z;
            }
        } else if (key == "scroll") {
            // The value is already trimmed, so a blank found here has text on both sides; Trim
            // below takes up further blanks, as in "10   20".
            const std::size_t space = value.find_first_of(" \t");
            if (space == std::string_view::npos) return bad();
            if (!ReadReal(value.substr(0, space), -kMaxScroll, kMaxScroll, &f.scrollX) ||
                !ReadReal(Trim(value.substr(space)), -kMaxScroll, kMaxScroll, &f.scrollY))
                return bad();
        } else if (key == "divider") {
            if (!ReadReal(value, 0.0, 1.0, &f.divider)) return bad();
        } else if (key == "metrics") {
            f.msssim = f.ssimulacra2 = f.butteraugli = false;
            if (value != "none") {
                std::string_view rest = value;
                while (!rest.empty()) {
                    const std::size_t space = rest.find_first_of(" \t");
                    const std::string_view word = rest.substr(0, space);
                    rest = space == std::string_view::npos ? std::string_view() : Trim(rest.substr(space));
                    bool* flag = word == "msssim"        ? &f.msssim
                                 : word == "ssimulacra2" ? &f.ssimulacra2
                                 : word == "butteraugli" ? &f.butteraugli
                                                         : nullptr;
                    // Refuses an unknown word and also one named twice, whose flag is already set.
                    if (flag == nullptr || *flag) return bad();
                    *flag = true;
                }
            }
        } else {
            skipped.push_back(key);
        }
    }
    // No row was read at all: the text was empty, or held nothing but the byte-order mark.
    if (line == 0) return Problem{Kind::NotASession, 0, {}};
    // Emptiness can stand for absence because Unquote refuses an empty path and a hash must have
    // 64 digits.
    if (f.picture.empty()) return Problem{Kind::Missing, 0, "picture"};
    if (f.sha256.empty()) return Problem{Kind::Missing, 0, "picture-sha256"};
    if (havePosition) {
        // The cast is sound as negatives were refused above. A position equal to the count is
        // allowed: with three steps, 3 passes and 4 does not.
        if (static_cast<unsigned long long>(position) > f.steps.size())
            return Problem{Kind::PositionPastSteps, positionLine, "position"};
        f.position = static_cast<std::size_t>(position);
    } else {
        // Without a position row, every step listed is in force.
        f.position = f.steps.size();
    }
    *out = std::move(f);
    if (unknown != nullptr) *unknown = std::move(skipped);
    return std::nullopt;
}

// Reads in pieces and stops once the limit is passed, so memory stays bounded whatever the file's
// size. `text` is set only on success; `tooLarge` tells the size refusal from a system error.
Status LabSessionFile::Load(const std::string& path, std::string* text, bool* tooLarge) {
    *tooLarge = false;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return Status::Error(ErrorText::For(errno));
    std::string data;
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        data.append(buffer, n);
        if (data.size() > kMaxBytes) {
            *tooLarge = true;
            return Status::Error(Problem{Kind::TooLarge, 0, {}}.Message());
        }
        // A short read means either the end or an error; ferror after the loop tells which.
        if (n < sizeof buffer) break;
    }
    // EIO is given outright because the C standard does not require fread to set errno.
    if (std::ferror(file.get())) return Status::Error(ErrorText::For(EIO));
    *text = std::move(data);
    return {};
}

Status LabSessionFile::HashFile(const std::string& path, std::string* hex) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return Status::Error(ErrorText::For(errno));
    Sha256 hash;
    // One piece of 1 MiB is reused throughout, so a picture of any size is hashed without being
    // held whole; it sits on the heap as it is large for a stack.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
        // Comes before the short-read test so that the last, partly filled piece is hashed too.
        hash.Update(buffer.data(), n);
        if (n < buffer.size()) break;
    }
    if (std::ferror(file.get())) return Status::Error(ErrorText::For(EIO));
    *hex = hash.HexDigest();
    return {};
}
