#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "qrw_host_api/plugin_api.h"
#include "qrw_host_client/message_responder.h"

namespace qrw::host {

// C++ side of one messenger handle: sends bytes on named channels and serves
// channels of this end. UI thread only, except send(). Handlers installed
// here are removed when this object goes away; it must not outlive the
// host's messenger.
class BinaryMessenger {
public:
    using Reply = std::function<void(std::span<const std::uint8_t> reply)>;
    using Handler = std::function<void(std::span<const std::uint8_t> message, MessageResponder responder)>;

    explicit BinaryMessenger(QrwMessengerRef messenger) : m_messenger(messenger) {}
    BinaryMessenger(const BinaryMessenger&) = delete;
    BinaryMessenger& operator=(const BinaryMessenger&) = delete;
    ~BinaryMessenger();

    QrwMessengerRef handle() const { return m_messenger; }

    // `reply` runs later on the UI thread, with no bytes when nobody served
    // the channel.
    bool send(const std::string& channel, std::span<const std::uint8_t> message, Reply reply = {}) const;

    // An empty handler removes this end's handler of the channel.
    void setMessageHandler(const std::string& channel, Handler handler);

private:
    struct Slot {
        // Shared so that a handler that replaces itself keeps running to its end.
        std::shared_ptr<Handler> handler;
    };
    static void dispatch(QrwMessengerRef messenger, const QrwMessage* message, void* userData);

    QrwMessengerRef m_messenger;
    std::map<std::string, std::unique_ptr<Slot>> m_slots;
};

} // namespace qrw::host
