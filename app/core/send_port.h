#pragma once

#include <memory>

namespace qrw {

class WorkerMessage;

namespace detail {
// Where a port's messages go; implemented by the receiving side.
class PortCore {
public:
    virtual ~PortCore() = default;
    // False once the receiving side is closed.
    virtual bool deliver(WorkerMessage message) = 0;
};
} // namespace detail

// The sending end of a port: copyable, usable from any thread, and itself a
// value a message can carry. Sending to a closed port does nothing.
class SendPort {
public:
    SendPort() = default;
    explicit SendPort(std::shared_ptr<detail::PortCore> core) : m_core(std::move(core)) {}

    bool send(WorkerMessage message) const;
    bool isValid() const { return m_core != nullptr; }

    bool operator==(const SendPort& other) const { return m_core == other.m_core; }

private:
    std::shared_ptr<detail::PortCore> m_core;
};

} // namespace qrw
