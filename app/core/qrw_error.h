#pragma once

#include <exception>
#include <string>

namespace qrw {

// The error object the logger supplies when an error or fatal entry comes
// without an error of its own: the message and the stack of the logging call.
class QRWError : public std::exception {
public:
    explicit QRWError(std::string message);

    const std::string& message() const noexcept { return m_message; }
    const std::string& stackTrace() const noexcept { return m_stackTrace; }
    // "QRWError: " followed by the message.
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_message;
    std::string m_stackTrace;
    std::string m_text;
};

} // namespace qrw
