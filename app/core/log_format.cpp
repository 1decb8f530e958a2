/*
 * Builds the text of log lines, clock times and error details. formatLogLine joins the tags, the
 * time and the message, and strips colour codes from its copy of the message only, so the entry
 * keeps them. formatErrorSuffix adds codes of the same kind that stripAnsi removes.
 */
#include "log_format.h"
#include "local_time.h"

#include "app_errors.h"
#include "qrw_error.h"

#include <cstdio>
#include <ctime>

namespace qrw {

std::string formatLogLine(const LogEntry& entry)
{
    std::string line;
    line += "[";
    line += logLevelTag(entry.level);
    line += "] [";
    line += logServiceTag(entry.category);
    line += "] [";
    line += formatLogTime(entry.time, true);
    line += "] ";
    line += stripAnsi(entry.message);
    line += "\n";
    return line;
}

std::string formatLogTime(LogClock::time_point time, bool withSeconds)
{
    // localtime_r reads the zone once; a QDateTime in local time asks the C
    // library to look at the zone file again on every call, which the logs
    // panel would pay for every entry on every rebuild.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    // The floor above rounds down before 1970 too: -0.5 s becomes -1, where a plain cast would
    // give 0.
    const auto value = static_cast<std::time_t>(seconds);
    const std::tm local = localTimeOf(value);
    char text[16] = {};
    if (withSeconds) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    }
    return text;
}

std::string stripAnsi(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) {
                ++j;
            }
            // For ESC "[31m" at i = 0, j stops at 4 on the "m" and the scan goes on at 5. A
            // sequence with another ending, such as ESC "[2K", or one cut off by the end of the
            // text, is kept character by character.
            if (j < text.size() && text[j] == 'm') {
                i = j + 1;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

std::string formatErrorSuffix(const std::exception* error)
{
    if (error == nullptr) {
        return {};
    }
    // Tested before QRWError, so an error that is both takes this form without colours.
    if (const auto* traced = dynamic_cast<const TracedError*>(error)) {
        return "\n" + std::string(error->what()) + "\n" + traced->stackTrace();
    }
    if (const auto* own = dynamic_cast<const QRWError*>(error)) {
        // Without its colour codes the suffix reads "Message: " and the error text on one line,
        // then the stack trace.
        std::string suffix = "\n";
        suffix += kAnsiRedBold;
        suffix += "Message:";
        suffix += kAnsiReset;
        suffix += " ";
        suffix += kAnsiRed;
        suffix += own->what();
        suffix += kAnsiReset;
        suffix += "\n";
        suffix += own->stackTrace();
        return suffix;
    }
    return "\n" + std::string(error->what());
}

} // namespace qrw
