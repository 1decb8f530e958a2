#pragma once

#include "log_level.h"
#include "log_services.h"

#include <chrono>
#include <memory>
#include <string>

namespace qrw {

using LogClock = std::chrono::system_clock;

// One entry of the application log, shared by the logger's lists and every
// reader. The message keeps its colour codes.
struct LogEntry {
    LogLevel level = LogLevel::info;
    LogServices category = LogServices::main;
    std::string message;
    LogClock::time_point time;

    bool operator==(const LogEntry&) const = default;
};

using LogEntryPtr = std::shared_ptr<const LogEntry>;

} // namespace qrw
