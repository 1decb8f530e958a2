#pragma once

#include "send_port.h"
#include "worker_message.h"

#include <chrono>
#include <memory>
#include <optional>

namespace qrw {

// A worker's inbox: messages from any thread wait here until the worker
// takes them, oldest first. Closing wakes every waiting receive.
class MessageQueue {
public:
    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    SendPort sendPort() const;

    // Waits at most `timeout`; none on time-out or once closed.
    std::optional<WorkerMessage> receive(std::chrono::milliseconds timeout);
    std::optional<WorkerMessage> tryReceive();
    void close();
    bool isClosed() const;

private:
    class Core;
    std::shared_ptr<Core> m_core;
};

} // namespace qrw
