#pragma once

#include "metadata_worker.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace qrw {

// The metadata messages between the metadata worker and the UI thread: the
// newest kCapacity of them, so a sender that floods the receiver costs a
// few messages of memory however far the UI thread falls behind (the panel
// shows only the latest). Every message posted is counted, the dropped ones
// too. The worker posts, the UI thread takes; thread-safe.
class MetadataMailbox {
public:
    static constexpr std::size_t kCapacity = 4;

    // True when the mailbox was empty: the taker has to be told.
    bool post(NdiMetadataMessage message);
    // What waits, oldest first; the mailbox is empty afterwards.
    std::vector<NdiMetadataMessage> take();

    std::uint64_t postedCount() const;
    std::uint64_t droppedCount() const;

private:
    mutable std::mutex m_mutex;
    std::deque<NdiMetadataMessage> m_messages;
    std::uint64_t m_posted = 0;
    std::uint64_t m_dropped = 0;
};

} // namespace qrw
