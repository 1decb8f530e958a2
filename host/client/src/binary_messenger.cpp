/*
 * Moves raw byte messages over named channels on top of the C messenger API, turning its callback
 * plus user-data pairs into C++ function objects. A reply to an outgoing message comes back
 * through onReply, which consumes a heap-allocated PendingReply; an incoming message reaches
 * dispatch with the Slot that m_slots keeps for its channel. Exceptions derived from reply
 * functions and handlers end here as a line on stderr, so they don't unwind into the C caller.
 */
#include "qrw_host_client/binary_messenger.h"

#include <cstdio>
#include <exception>

namespace qrw::host {

namespace {

struct PendingReply {
    BinaryMessenger::Reply reply;
};

void onReply(const std::uint8_t* data, std::size_t size, void* userData)
{
    // Takes back the ownership that send gave up, so the reply function is freed after this one
    // call even if it throws.
    std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(userData));
    try {
        pending->reply(std::span<const std::uint8_t>(data, data ? size : 0));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reply handler failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "reply handler failed\n");
    }
}

} // namespace

BinaryMessenger::~BinaryMessenger()
{
    // The C side holds raw Slot pointers, so the callbacks are cleared before m_slots frees the
    // slots.
    for (const auto& [channel, slot] : m_slots)
        QrwMessengerSetCallback(m_messenger, channel.c_str(), nullptr, nullptr);
}

bool BinaryMessenger::send(const std::string& channel, std::span<const std::uint8_t> message, Reply reply) const
{
    if (!reply)
        return QrwMessengerSend(m_messenger, channel.c_str(), message.data(), message.size(), nullptr, nullptr);
    auto pending = std::make_unique<PendingReply>(PendingReply{std::move(reply)});
    // Ownership stays with `pending` until the message is accepted; on failure the unique_ptr
    // frees the reply function.
    if (!QrwMessengerSend(m_messenger, channel.c_str(), message.data(), message.size(), onReply, pending.get())) {
        return false;
    }
    pending.release(); // onReply owns it now
    return true;
}

void BinaryMessenger::setMessageHandler(const std::string& channel, Handler handler)
{
    if (!handler) {
        // Unhook first, then erase: the other order would leave the messenger holding a freed slot
        // for a moment.
        QrwMessengerSetCallback(m_messenger, channel.c_str(), nullptr, nullptr);
        m_slots.erase(channel);
        return;
    }
    auto slot = std::make_unique<Slot>(Slot{std::make_shared<Handler>(std::move(handler))});
    // The new slot is hooked up before the assignment below frees the one it replaces.
    QrwMessengerSetCallback(m_messenger, channel.c_str(), dispatch, slot.get());
    m_slots[channel] = std::move(slot);
}

void BinaryMessenger::dispatch(QrwMessengerRef messenger, const QrwMessage* message, void* userData)
{
    // Built before the handler runs, so a handler that throws or drops it still gets an empty
    // reply sent by the responder's destructor.
    MessageResponder responder(messenger, message->response);
    // This copy keeps the handler alive while it runs, even if it replaces or removes itself and
    // so destroys its slot.
    const std::shared_ptr<Handler> handler = static_cast<Slot*>(userData)->handler;
    try {
        (*handler)(std::span<const std::uint8_t>(message->data, message->data ? message->size : 0),
                   std::move(responder));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "handler of channel %s failed: %s\n", message->channel, e.what());
    } catch (...) {
        std::fprintf(stderr, "handler of channel %s failed\n", message->channel);
    }
}

} // namespace qrw::host
