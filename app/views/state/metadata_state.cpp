/*
 * Builds a complete value from each message before replacing the held one, so watchers get text
 * and timecode together.
 */
#include "metadata_state.h"

namespace qrw {

MetadataState& metadataState()
{
    static MetadataState holder;
    return holder;
}

void onMetadataMessage(const NdiMetadataMessage& message)
{
    onMetadataMessage(metadataState(), message);
}

void onMetadataMessage(MetadataState& state, const NdiMetadataMessage& message)
{
    XMLMetadata next;
    // Integer division drops the remainder: 25 units become 2 microseconds.
    next.timecode = std::chrono::sys_time<std::chrono::microseconds>(std::chrono::microseconds(message.timecode / 10));
    next.message = message.text;
    state.replace(std::move(next));
}

} // namespace qrw
