#pragma once

#include <string>
#include <utility>

// How an operation that can fail went: ok, or failed with a message for the user
// ("cannot write file: No space left on device", "not a BMP file"). The one way the
// reader, the writers, the output file and the lab report a failure; running out of
// memory is the exception, left to std::bad_alloc and caught where a command starts.
// Marked [[nodiscard]], so a failure cannot be dropped without a word.
class [[nodiscard]] Status {
public:
    Status() = default;  // ok

    static Status Error(std::string message) { return Status(std::move(message), false); }

    bool Ok() const { return m_ok; }
    // Empty when ok.
    const std::string& Message() const { return m_message; }

private:
    Status(std::string message, bool ok) : m_ok(ok), m_message(std::move(message)) {}

    bool m_ok = true;
    std::string m_message;
};
