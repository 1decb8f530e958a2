#include "receive_port.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <deque>
#include <mutex>
#include <stdexcept>

namespace qrw {

class ReceivePort::Core : public detail::PortCore, public std::enable_shared_from_this<Core> {
public:
    static constexpr std::size_t kBatchSize = ReceivePort::kBatchSize;

    explicit Core(Handler handler) : m_handler(std::move(handler)) {}

    bool deliver(WorkerMessage message) override
    {
        std::lock_guard lock(m_mutex);
        if (m_closed) {
            return false;
        }
        m_queue.push_back(std::move(message));
        if (m_queue.size() == 1) {
            // One drain call at a time; it handles what arrives meanwhile.
            postDrain();
        }
        return true;
    }

    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_queue.clear();
    }

private:
    void postDrain()
    {
        std::weak_ptr<Core> self = weak_from_this();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (const auto core = self.lock()) {
                    core->drain();
                }
            },
            Qt::QueuedConnection);
    }

    // On the UI thread. The message stays queued while it is handled, so a
    // send meanwhile does not post a second drain. After a batch the rest
    // waits for a drain posted behind whatever else the event loop has to
    // do, so a fast sender never starves timers, input or painting.
    void drain()
    {
        for (std::size_t handled = 0;;) {
            WorkerMessage next;
            {
                std::lock_guard lock(m_mutex);
                if (m_closed || m_queue.empty()) {
                    return;
                }
                next = m_queue.front();
            }
            m_handler(next);
            std::lock_guard lock(m_mutex);
            if (m_closed || m_queue.empty()) {
                return;
            }
            m_queue.pop_front();
            if (m_queue.empty()) {
                return;
            }
            if (++handled == kBatchSize) {
                postDrain();
                return;
            }
        }
    }

    Handler m_handler;
    std::mutex m_mutex;
    std::deque<WorkerMessage> m_queue;
    bool m_closed = false;
};

ReceivePort::ReceivePort(Handler handler)
{
    if (QCoreApplication::instance() == nullptr) {
        throw std::logic_error("A receive port needs the application's event loop");
    }
    m_core = std::make_shared<Core>(std::move(handler));
}

SendPort ReceivePort::sendPort() const
{
    return SendPort(m_core);
}

ReceivePort::~ReceivePort()
{
    close();
}

void ReceivePort::close()
{
    m_core->close();
}

} // namespace qrw
