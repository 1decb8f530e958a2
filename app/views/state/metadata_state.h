#pragma once

#include "metadata_worker.h"
#include "state_holder.h"
#include "xml_metadata.h"

namespace qrw {

// The latest metadata text of the source and when it was sent. It keeps the
// last message until the next one arrives: opening another source or
// stopping does not clear it. Starts with "No XML Metadata". UI thread only.
using MetadataState = StateHolder<XMLMetadata>;

// The process's holder.
MetadataState& metadataState();

// The metadata worker's callback: the message's text and its timecode (100 ns
// units) cut to whole microseconds.
void onMetadataMessage(const NdiMetadataMessage& message);
void onMetadataMessage(MetadataState& state, const NdiMetadataMessage& message);

} // namespace qrw
