#include "core/ErrorText.h"

#include <cstring>

std::string ErrorText::For(int error) {
    std::string text = std::strerror(error);
    // Only an ASCII capital: the texts of other locales are left as they are.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}
