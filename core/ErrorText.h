#pragma once

#include <string>

// How a system error reads in the program's messages: the C library's text for it
// with its first letter in lower case, to follow a colon ("out.bmp: no such file or
// directory"). The one place that spelling is made.
class ErrorText {
public:
    static std::string For(int error);
};
