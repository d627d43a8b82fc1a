#pragma once

#include <string_view>

// The one rule for numbers written as text, on the command line and in the lab's CSV
// files. Whole numbers: an optional sign, then ASCII digits, nothing else. Reals: an
// optional sign, decimal digits with at most one point and at least one digit, then
// optionally e or E, an optional sign and digits ("30", "-1.5", ".5", "2.", "1e-05",
// "1.5E+20"). No white space anywhere, no hexadecimal, no "inf" or "nan": a number
// is exactly the text given.
class NumberText {
public:
    // A whole number; one beyond the range of long long gives the nearest end of it.
    static bool ParseInteger(std::string_view text, long long* value);
    // A real; false also when it is beyond the range of a finite double or so small
    // that it would read as zero.
    static bool ParseReal(std::string_view text, double* value);
};
