// The one rule for numbers in text: exactly what is written, nothing that strtol or
// strtod would also take (white space, hexadecimal, inf, nan, a trailing character).

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "lab/NumberText.h"

namespace {

TEST(NumberTextTest, WholeNumbers) {
    struct Case {
        std::string text;
        bool ok;
        long long value;
    } cases[] = {
        {"5", true, 5},
        {"+5", true, 5},
        {"-17", true, -17},
        {"0050", true, 50},
        {"99999999999999999999", true, LLONG_MAX},  // saturates
        {"-99999999999999999999", true, LLONG_MIN},
        {"", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"\t5", false, 0},
        {"5\n", false, 0},
        {"+-5", false, 0},
        {"0x10", false, 0},
        {"5.0", false, 0},
        {"1e3", false, 0},
        {std::string("5\0", 2), false, 0},
        {"\xef\xbc\x95", false, 0},  // a full-width digit
    };
    for (const Case& c : cases) {
        long long v = 0;
        EXPECT_EQ(NumberText::ParseInteger(c.text, &v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(NumberTextTest, Reals) {
    struct Case {
        std::string text;
        bool ok;
        double value;
    } cases[] = {
        // The forms --sweep writes (shortest round trip) and ordinary notation.
        {"30", true, 30},
        {"0.123456789012345", true, 0.123456789012345},
        {"3.1e-05", true, 3.1e-05},
        {"1.5e+20", true, 1.5e20},
        {"2E3", true, 2000},
        {"+.5", true, 0.5},
        {"-2.", true, -2},
        {"1e308", true, 1e308},
        {"4e-320", true, 4e-320},
        {"", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"e5", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1,5", false, 0},
        {"1..5", false, 0},
        {"0x1p0", false, 0},
        {"inf", false, 0},
        {"-inf", false, 0},
        {"nan", false, 0},
        {"infinity", false, 0},
        {"1e400", false, 0},   // beyond a finite double
        {"1e-400", false, 0},  // would read as zero
        {std::string("1\0", 2), false, 0},
    };
    for (const Case& c : cases) {
        double v = 0;
        EXPECT_EQ(NumberText::ParseReal(c.text, &v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

}  // namespace
