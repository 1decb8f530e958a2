#pragma once

#include <stdexcept>
#include <string>

namespace qrw {

// The call stack of the caller as text, one frame a line.
std::string captureStackTrace(int skipFrames = 1);

// Program faults (a wrong type, a bad argument, a malformed text) carry the
// stack trace of the point where they were raised, so the log and the crash
// report can show where the fault happened, not only where it was caught.
class TracedError {
public:
    virtual ~TracedError() = default;
    const std::string& stackTrace() const noexcept { return m_stackTrace; }

protected:
    TracedError() : m_stackTrace(captureStackTrace(2)) {}

private:
    std::string m_stackTrace;
};

// A value of the wrong JSON or message type, or a missing value.
class TypeError : public std::runtime_error, public TracedError {
public:
    using std::runtime_error::runtime_error;
};

// A value of the right type that is out of range.
class ArgumentError : public std::invalid_argument, public TracedError {
public:
    using std::invalid_argument::invalid_argument;
};

// A text that cannot be decoded.
class FormatError : public std::runtime_error, public TracedError {
public:
    using std::runtime_error::runtime_error;
};

// A file or folder that cannot be read, created or written. Not a program
// fault, so it carries no stack trace of its own.
class FileSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qrw
