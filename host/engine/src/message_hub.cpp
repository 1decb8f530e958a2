/*
 * Carries messages between the two ends by posting each one to the UI thread, where the handler is
 * looked up and called. A handler gets a response handle, which stays in the pending set until it
 * is answered. Answers from other threads are posted too, so the handler tables and the pending
 * set need no lock.
 */
#include "qrw_host/message_hub.h"

#include "handles.h"

namespace qrw::host {

MessageHub::MessageHub(UiDispatcher& dispatcher) : m_dispatcher(dispatcher)
{
    m_ends[0] = std::make_unique<QrwMessenger>(QrwMessenger{this, End::application});
    m_ends[1] = std::make_unique<QrwMessenger>(QrwMessenger{this, End::plugin});
}

MessageHub::~MessageHub()
{
    answerPending();
}

QrwMessengerRef MessageHub::handle(End end)
{
    return m_ends[index(end)].get();
}

bool MessageHub::send(End from, const char* channel, const std::uint8_t* data, std::size_t size, QrwReplyCallback reply,
                      void* userData)
{
    if (!channel || (!data && size))
        return false;
    const End to = from == End::application ? End::plugin : End::application;
    // Name and bytes are copied, so the caller may reuse its buffers on return. True means queued,
    // not that a handler exists.
    m_dispatcher.post([this, to, name = std::string(channel), bytes = std::vector<std::uint8_t>(data, data + size),
                       reply, userData] { deliver(to, name, bytes, reply, userData); });
    return true;
}

void MessageHub::deliver(End to, const std::string& channel, const std::vector<std::uint8_t>& data,
                         QrwReplyCallback reply, void* userData)
{
    const auto& handlers = m_handlers[index(to)];
    const auto it = handlers.find(channel);
    if (it == handlers.end()) {
        if (reply)
            reply(nullptr, 0, userData);
        return;
    }
    auto* response = new QrwMessageResponse{reply, userData};
    // Inserted before the handler runs, because it may answer at once and finish() ignores a
    // response that is not in the set.
    m_pending.insert(response);
    const QrwMessage message{channel.c_str(), data.data(), data.size(), response};
    // Copied because the callback may replace or remove its own entry through setHandler.
    const Handler handler = it->second;
    handler.callback(handle(to), &message, handler.userData);
}

void MessageHub::respond(QrwMessageResponse* response, const std::uint8_t* data, std::size_t size)
{
    if (!response)
        return;
    if (!m_dispatcher.onUiThread()) {
        // Null data counts as no bytes, whatever the size says.
        m_dispatcher.post([this, response, bytes = std::vector<std::uint8_t>(data, data + (data ? size : 0))] {
            finish(response, bytes.data(), bytes.size());
        });
        return;
    }
    finish(response, data, data ? size : 0);
}

void MessageHub::finish(QrwMessageResponse* response, const std::uint8_t* data, std::size_t size)
{
    // A handle answered twice, or one we never issued, is ignored.
    if (m_pending.erase(response) == 0)
        return;
    std::unique_ptr<QrwMessageResponse> owned(response);
    if (owned->reply)
        owned->reply(data, size, owned->userData);
}

void MessageHub::setHandler(End end, const char* channel, QrwMessageCallback callback, void* userData)
{
    if (!channel)
        return;
    auto& handlers = m_handlers[index(end)];
    if (callback) {
        handlers[channel] = Handler{callback, userData};
    } else {
        // Messages already queued for the channel look it up on delivery, so they then get the
        // empty answer.
        handlers.erase(channel);
    }
}

void MessageHub::answerPending()
{
    // Starts from begin() each time, as a reply callback may change the set and invalidate a kept
    // iterator.
    while (!m_pending.empty())
        finish(*m_pending.begin(), nullptr, 0);
}

} // namespace qrw::host
