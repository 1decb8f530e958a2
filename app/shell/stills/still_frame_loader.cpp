/*
 * Non-empty bytes in the entry win; otherwise the still's file is decoded.
 */
#include "still_frame_loader.h"

namespace qrw {

StillDecodeResult loadStillFrame(const StillEntry& entry)
{
    if (!entry.frame.bytes.empty()) {
        return {entry.frame, std::nullopt};
    }
    return decodeReferenceFrameFile(entry.path);
}

} // namespace qrw
