#pragma once

#include "log_entry.h"

#include <exception>
#include <string>
#include <string_view>

namespace qrw {

// Terminal colour codes that messages may carry; removed when a line is written.
inline constexpr std::string_view kAnsiRed = "\x1b[31m";
inline constexpr std::string_view kAnsiReset = "\x1b[0m";
inline constexpr std::string_view kAnsiRedBold = "\x1b[31;1m";

// "[" tag "] [" category "] [" HH:mm:ss "] " message without colour codes, "\n".
std::string formatLogLine(const LogEntry& entry);

// Local HH:mm, or HH:mm:ss.
std::string formatLogTime(LogClock::time_point time, bool withSeconds = false);

// Removes every ESC "[" digits-and-semicolons "m".
std::string stripAnsi(std::string_view text);

// What an error adds to a log message: its text and, for program faults and
// QRWError, its stack trace. Empty for no error.
std::string formatErrorSuffix(const std::exception* error);

} // namespace qrw
