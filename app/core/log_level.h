/*
 * Defines the severities of log entries, with a table of names and a table of tags that both
 * follow the order of the enumerators.
 */
#pragma once

#include "enum_info.h"

#include <string_view>

namespace qrw {

enum class LogLevel { info, success, warning, error, fatal };

template <>
struct EnumInfo<LogLevel> {
    static constexpr std::string_view name = "LogLevel";
    static constexpr std::array<std::string_view, 5> values = {"info", "success", "warning", "error", "fatal"};
};

// The level's tag in a log line.
constexpr std::string_view logLevelTag(LogLevel level)
{
    // Indexed by the enumerator's number: warning is 2 and gives "WARN". A level added in the
    // middle needs its tag at the same place.
    constexpr std::array<std::string_view, 5> tags = {"INFO", "SUCC", "WARN", "ERROR", "FATAL"};
    return tags[static_cast<std::size_t>(level)];
}

} // namespace qrw
