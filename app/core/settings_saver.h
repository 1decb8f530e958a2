#pragma once

#include "settings_file.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class QObject;

namespace qrw {

// Writes settings records to the file off the UI thread, one write at a time.
// A save only hands over the newest record; when saves come faster than the
// disk, the writer skips to the newest, so the file always ends up holding the
// last record saved. A failed write is reported on the thread that made the
// saver (the UI thread), from its event loop.
class SettingsSaver {
public:
    using FailureHandler = std::function<void(const std::string& error)>;

    SettingsSaver(SettingsFile file, FailureHandler onFailure);
    // Writes what is still waiting, then stops.
    ~SettingsSaver();
    SettingsSaver(const SettingsSaver&) = delete;
    SettingsSaver& operator=(const SettingsSaver&) = delete;

    void save(const AppSettings& settings);
    // Blocks until every record handed over so far is written (or failed).
    void waitIdle();

    const SettingsFile& file() const { return m_file; }

private:
    void run();

    SettingsFile m_file;
    FailureHandler m_onFailure;
    std::unique_ptr<QObject> m_uiContext;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<AppSettings> m_next;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace qrw
