#pragma once

#include <cstdint>
#include <span>

#include "qrw_host_api/plugin_api.h"

namespace qrw::host {

// The right to answer one incoming message, exactly once. Move-only; a
// responder dropped without an answer answers with no bytes, so the caller
// is never left waiting.
class MessageResponder {
public:
    MessageResponder() = default;
    MessageResponder(QrwMessengerRef messenger, QrwMessageResponse* response)
        : m_messenger(messenger), m_response(response)
    {}
    MessageResponder(MessageResponder&& other) noexcept;
    MessageResponder& operator=(MessageResponder&& other) noexcept;
    MessageResponder(const MessageResponder&) = delete;
    MessageResponder& operator=(const MessageResponder&) = delete;
    ~MessageResponder();

    void respond(std::span<const std::uint8_t> reply);
    bool pending() const { return m_response != nullptr; }

private:
    QrwMessengerRef m_messenger = nullptr;
    QrwMessageResponse* m_response = nullptr;
};

} // namespace qrw::host
