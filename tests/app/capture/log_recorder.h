#pragma once

#include "app_events.h"
#include "app_logger.h"
#include "log_entry.h"

#include <string>
#include <vector>

namespace qrw::test {

// Records every entry the process's logger takes while it lives.
class LogRecorder {
public:
    // The logger exists before the subscription: its first entry is not
    // recorded. Its runs of repeats end first, so that an entry like one
    // made before is recorded, not counted as a repeat (the cases of a
    // program share one process in the Windows run).
    LogRecorder()
        : m_logger(endedRepeats(AppLogger::instance())),
          m_id(AppEvents::instance().logUpdated.subscribe(
              [this](const auto&) { m_entries.push_back(*m_logger.entries().back()); }))
    {}
    ~LogRecorder() { AppEvents::instance().logUpdated.unsubscribe(m_id); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const std::vector<LogEntry>& entries() const { return m_entries; }

    std::vector<std::string> messages(LogServices category) const
    {
        std::vector<std::string> texts;
        for (const LogEntry& entry : m_entries) {
            if (entry.category == category) {
                texts.push_back(entry.message);
            }
        }
        return texts;
    }

    // Level of the first entry with exactly this message, or none.
    std::optional<LogLevel> levelOf(const std::string& message) const
    {
        for (const LogEntry& entry : m_entries) {
            if (entry.message == message) {
                return entry.level;
            }
        }
        return std::nullopt;
    }

private:
    static AppLogger& endedRepeats(AppLogger& logger)
    {
        logger.flushNow();
        return logger;
    }

    AppLogger& m_logger;
    HandlerId m_id;
    std::vector<LogEntry> m_entries;
};

} // namespace qrw::test
