/*
 * Holds the right to answer one incoming message and makes sure it is used at most once. A
 * non-null m_response means the answer is still owed; moving hands that duty on, and destruction
 * settles it with an empty reply.
 */
#include "qrw_host_client/message_responder.h"

#include <utility>

namespace qrw::host {

MessageResponder::MessageResponder(MessageResponder&& other) noexcept
    : m_messenger(std::exchange(other.m_messenger, nullptr)), m_response(std::exchange(other.m_response, nullptr))
{}

MessageResponder& MessageResponder::operator=(MessageResponder&& other) noexcept
{
    if (this != &other) {
        // The message this object still owes an answer gets an empty one before its handle is
        // overwritten.
        if (m_response)
            respond({});
        m_messenger = std::exchange(other.m_messenger, nullptr);
        m_response = std::exchange(other.m_response, nullptr);
    }
    return *this;
}

MessageResponder::~MessageResponder()
{
    if (m_response)
        respond({});
}

void MessageResponder::respond(std::span<const std::uint8_t> reply)
{
    if (!m_response)
        return;
    // Clearing m_response as part of the call turns later calls, and the destructor, into no-ops.
    QrwMessengerSendResponse(m_messenger, std::exchange(m_response, nullptr), reply.data(), reply.size());
}

} // namespace qrw::host
