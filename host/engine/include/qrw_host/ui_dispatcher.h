#pragma once

#include "qrw_host/host_export.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;
class QSocketNotifier;

namespace qrw::host {

// Runs tasks on the UI thread, posted from any thread. The tasks travel in a
// queue under a standard mutex (so thread sanitizers see the hand-off) and an
// eventfd wakes the UI thread's Qt event loop. Created on the UI thread,
// which needs a QCoreApplication.
class QRW_HOST_EXPORT UiDispatcher {
public:
    UiDispatcher();
    UiDispatcher(const UiDispatcher&) = delete;
    UiDispatcher& operator=(const UiDispatcher&) = delete;
    ~UiDispatcher();

    void post(std::function<void()> task);
    // Runs every task queued so far, and those they queue, on the calling (UI)
    // thread. Returns how many ran.
    int drain();

    bool onUiThread() const { return std::this_thread::get_id() == m_uiThread; }

private:
    void wake();
    void clearWake();

    std::thread::id m_uiThread;
#if defined(_WIN32)
    std::unique_ptr<QObject> m_wakeTarget;
#else
    int m_eventFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
#endif
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    bool m_awake = false; // a wake-up is pending; guarded by m_mutex
};

} // namespace qrw::host
