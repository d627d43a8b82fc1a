/*
 * Turns text into numbers in two steps: the characters are checked by hand against the grammar,
 * then from_chars converts them. Both parsers write `*value` just before returning true, so a
 * refused text leaves the caller's variable as it was.
 */
#include "lab/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The count of digits from `at` on.
std::size_t Digits(std::string_view text, std::size_t at) {
    std::size_t n = 0;
    while (at + n < text.size() && Digit(text[at + n])) ++n;
    return n;
}

}  // namespace

bool NumberText::ParseInteger(std::string_view text, long long* value) {
    const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // Refuses empty text and a lone sign, which also makes the reads of text[0] below valid.
    if (text.size() == sign || Digits(text, sign) != text.size() - sign) return false;
    // from_chars takes a minus but not a plus.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    long long v = 0;
    const auto r = std::from_chars(first, text.data() + text.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves v unchanged when out of range, so the sign decides which end is meant.
        v = text[0] == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    } else if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return false;
    }
    *value = v;
    return true;
}

bool NumberText::ParseReal(std::string_view text, double* value) {
    // The grammar is checked here: from_chars alone would also read "inf", "nan" and
    // stop early on a trailing character.
    std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const std::size_t whole = Digits(text, at);
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = Digits(text, at + 1);
        at += 1 + fraction;
    }
    // One side of the point may be empty, not both: "2." and ".5" pass, "." and "-." do not.
    if (whole + fraction == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t exponent = Digits(text, at);
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (exponent == 0) return false;
        at += exponent;
    }
    if (at != text.size()) return false;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    double v = 0.0;
    const auto r = std::from_chars(first, text.data() + text.size(), v, std::chars_format::general);
    // Unlike whole numbers, a real out of range is refused, not saturated: "1e999" gives false.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}
