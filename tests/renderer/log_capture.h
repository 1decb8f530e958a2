#pragma once

// Collects what the library logs on the calling thread, through the log's
// UTF-8 callback, so a test can check messages and their levels.

#include "log_queue.h"

#include <string>
#include <utility>
#include <vector>

namespace qrw::renderer::testing {

class LogCapture {
public:
    LogCapture()
    {
        entries().clear();
        LogQueue::instance().setCallbacks(&LogCapture::collect, nullptr);
    }
    ~LogCapture() { LogQueue::instance().setCallbacks(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<std::pair<uint8_t, std::string>>& entries()
    {
        static std::vector<std::pair<uint8_t, std::string>> captured;
        return captured;
    }

    // The texts logged at `level`, in order.
    static std::vector<std::string> texts(qrw_com_log_level_e level)
    {
        std::vector<std::string> out;
        for (const auto& [l, text] : entries()) {
            if (l == level) {
                out.push_back(text);
            }
        }
        return out;
    }

private:
    static void collect(LogEntry8 entry) { entries().emplace_back(entry.level, std::string(entry.text, entry.length)); }
};

} // namespace qrw::renderer::testing
