/*
 * Passes messages between two threads through a bounded queue under one mutex, which guards the
 * counters too.
 */
#include "metadata_mailbox.h"

namespace qrw {

bool MetadataMailbox::post(NdiMetadataMessage message)
{
    std::lock_guard lock(m_mutex);
    const bool wasEmpty = m_messages.empty();
    ++m_posted;
    // Five posts without a take leave messages 2 to 5, with 5 posted and 1 dropped.
    if (m_messages.size() == kCapacity) {
        m_messages.pop_front();
        ++m_dropped;
    }
    m_messages.push_back(std::move(message));
    return wasEmpty;
}

std::vector<NdiMetadataMessage> MetadataMailbox::take()
{
    std::lock_guard lock(m_mutex);
    std::vector<NdiMetadataMessage> messages(std::make_move_iterator(m_messages.begin()),
                                             std::make_move_iterator(m_messages.end()));
    // The moved-from messages still occupy the queue until it is cleared.
    m_messages.clear();
    return messages;
}

std::uint64_t MetadataMailbox::postedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_posted;
}

std::uint64_t MetadataMailbox::droppedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

} // namespace qrw
