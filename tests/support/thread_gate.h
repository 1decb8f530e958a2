#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qrw::test {

// Holds the first thread that reaches it until opened, so a test can act
// while that thread is inside a known step; later threads pass.
class ThreadGate {
public:
    void hold()
    {
        std::unique_lock lock(m_mutex);
        if (m_used)
            return;
        m_used = true;
        m_reached = true;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_open; });
    }

    // False when no thread came within ten seconds.
    bool waitReached()
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_reached; });
    }

    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_used = false;
    bool m_reached = false;
    bool m_open = false;
};

} // namespace qrw::test
