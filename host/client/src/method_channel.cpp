/*
 * Puts method calls on top of a BinaryMessenger channel, with StandardMethodCodec translating both
 * directions. An incoming message is decoded into a MethodCall and handed to the handler with a
 * ReplyResult, which encodes the answer into the responder. An outgoing call is encoded and sent,
 * and its reply bytes are decoded straight into the caller's MethodResult.
 */
#include "qrw_host_client/method_channel.h"

#include "qrw_host_client/standard_message_codec.h"
#include "qrw_host_client/standard_method_codec.h"

namespace qrw::host {
namespace {

// Answers one incoming call through the messenger.
class ReplyResult final : public MethodResult {
public:
    explicit ReplyResult(MessageResponder responder) : m_responder(std::move(responder)) {}

protected:
    void onSuccess(const Value& result) override
    {
        m_responder.respond(StandardMethodCodec::encodeSuccessEnvelope(result));
    }
    void onError(const std::string& code, const std::string& message, const Value& details) override
    {
        m_responder.respond(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
    }
    // An empty reply is the wire form of "not implemented"; decodeEnvelope reads it back that way.
    void onNotImplemented() override { m_responder.respond({}); }

private:
    // If the result is dropped unanswered, this member's destructor sends the empty reply, so the
    // caller sees "not implemented".
    MessageResponder m_responder;
};

} // namespace

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : m_messenger(messenger), m_name(std::move(name))
{}

MethodChannel::~MethodChannel()
{
    // A channel used only for outgoing calls must not remove a handler that something else set
    // under the same name.
    if (m_serving)
        m_messenger.setMessageHandler(m_name, {});
}

void MethodChannel::setMethodCallHandler(CallHandler handler)
{
    // Read before the handler is moved into the lambda below.
    m_serving = static_cast<bool>(handler);
    if (!handler) {
        m_messenger.setMessageHandler(m_name, {});
        return;
    }
    m_messenger.setMessageHandler(
        m_name, [handler = std::move(handler)](std::span<const std::uint8_t> message, MessageResponder responder) {
            // Created before decoding, so that a malformed call can be answered with an error too.
            auto result = std::make_unique<ReplyResult>(std::move(responder));
            MethodCall call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message);
            } catch (const CodecError& e) {
                result->error(kMalformedCall, e.what());
                return;
            }
            // Outside the try block: an exception from the handler is not reported as a malformed
            // call but passes up to BinaryMessenger::dispatch.
            handler(call, std::move(result));
        });
}

void MethodChannel::invokeMethod(const std::string& method, Value arguments, std::unique_ptr<MethodResult> result)
{
    const auto message = StandardMethodCodec::encodeMethodCall(MethodCall{method, std::move(arguments)});
    if (!result) {
        m_messenger.send(m_name, message);
        return;
    }
    // A lambda that captured the unique_ptr could not be copied; the shared_ptr keeps it copyable.
    std::shared_ptr<MethodResult> shared(std::move(result));
    m_messenger.send(m_name, message, [shared](std::span<const std::uint8_t> reply) {
        StandardMethodCodec::decodeEnvelope(reply, *shared);
    });
}

} // namespace qrw::host
