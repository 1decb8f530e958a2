#pragma once

#include "qrw_host/host_export.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qrw_host_api/plugin_api.h"
#include "qrw_host/ui_dispatcher.h"

struct QrwMessenger;

namespace qrw::host {

// The binary messenger between the application end and the plug-in end:
// a message sent from one end reaches the other end's handler of its channel,
// on the UI thread, after the send has returned. A channel nobody serves is
// answered with no bytes. Handler tables and pending responses are UI-thread
// state; send() and respond() may be called from any thread.
class QRW_HOST_EXPORT MessageHub {
public:
    enum class End { application, plugin };

    explicit MessageHub(UiDispatcher& dispatcher);
    MessageHub(const MessageHub&) = delete;
    MessageHub& operator=(const MessageHub&) = delete;
    ~MessageHub();

    QrwMessengerRef handle(End end);

    bool send(End from, const char* channel, const std::uint8_t* data, std::size_t size, QrwReplyCallback reply,
              void* userData);
    void respond(QrwMessageResponse* response, const std::uint8_t* data, std::size_t size);
    void setHandler(End end, const char* channel, QrwMessageCallback callback, void* userData);

    // Answers every response still pending with no bytes; used at shutdown.
    void answerPending();

private:
    struct Handler {
        QrwMessageCallback callback;
        void* userData;
    };

    void deliver(End to, const std::string& channel, const std::vector<std::uint8_t>& data, QrwReplyCallback reply,
                 void* userData);
    void finish(QrwMessageResponse* response, const std::uint8_t* data, std::size_t size);
    static int index(End end) { return end == End::application ? 0 : 1; }

    UiDispatcher& m_dispatcher;
    std::unique_ptr<QrwMessenger> m_ends[2];
    std::map<std::string, Handler> m_handlers[2];
    std::set<QrwMessageResponse*> m_pending;
};

} // namespace qrw::host
