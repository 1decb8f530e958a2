#pragma once

#include "send_port.h"
#include "worker_message.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace qrw {

// The receiving end of a port on a thread with an event loop (the UI thread):
// messages sent from any thread reach the handler there, one at a time, in
// the order they were sent, at most kBatchSize per turn of the event loop.
// Closing (or destroying) the port drops what has not been handled yet and
// makes later sends fail.
class ReceivePort {
public:
    static constexpr std::size_t kBatchSize = 8;
    using Handler = std::function<void(const WorkerMessage&)>;

    explicit ReceivePort(Handler handler);
    ~ReceivePort();
    ReceivePort(const ReceivePort&) = delete;
    ReceivePort& operator=(const ReceivePort&) = delete;

    SendPort sendPort() const;
    void close();

private:
    class Core;
    std::shared_ptr<Core> m_core;
};

} // namespace qrw
