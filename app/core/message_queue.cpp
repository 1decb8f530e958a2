/*
 * Passes messages between threads through a deque guarded by one mutex. The state sits in a Core,
 * which the queue shares with the ports it hands out. Closing is final: it drops the messages
 * still waiting, and from then on deliver returns false and both receives return nothing.
 */
#include "message_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace qrw {

class MessageQueue::Core : public detail::PortCore {
public:
    bool deliver(WorkerMessage message) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed) {
                return false;
            }
            m_queue.push_back(std::move(message));
        }
        // Notified after the lock is released, so the woken thread need not wait for it; one
        // message can serve only one receiver.
        m_changed.notify_one();
        return true;
    }

    std::optional<WorkerMessage> receive(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        // The condition is tested before the first wait and after each wake, so a queued message
        // returns at once and a spurious wake goes back to waiting.
        m_changed.wait_for(lock, timeout, [this] { return m_closed || !m_queue.empty(); });
        return takeLocked();
    }

    std::optional<WorkerMessage> tryReceive()
    {
        std::lock_guard lock(m_mutex);
        return takeLocked();
    }

    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_queue.clear();
        }
        m_changed.notify_all();
    }

    bool isClosed() const
    {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }

private:
    // The caller must hold m_mutex, which is not recursive and so cannot be locked again here.
    std::optional<WorkerMessage> takeLocked()
    {
        if (m_closed || m_queue.empty()) {
            return std::nullopt;
        }
        WorkerMessage message = std::move(m_queue.front());
        m_queue.pop_front();
        return message;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<WorkerMessage> m_queue;
    bool m_closed = false;
};

MessageQueue::MessageQueue() : m_core(std::make_shared<Core>()) {}

MessageQueue::~MessageQueue()
{
    // Wakes any waiting receive and makes a Core that is still shared refuse further messages.
    close();
}

SendPort MessageQueue::sendPort() const
{
    return SendPort(m_core);
}

std::optional<WorkerMessage> MessageQueue::receive(std::chrono::milliseconds timeout)
{
    return m_core->receive(timeout);
}

std::optional<WorkerMessage> MessageQueue::tryReceive()
{
    return m_core->tryReceive();
}

void MessageQueue::close()
{
    m_core->close();
}

bool MessageQueue::isClosed() const
{
    return m_core->isClosed();
}

} // namespace qrw
