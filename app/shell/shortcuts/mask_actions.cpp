/*
 * Flips the mask, sends its rectangle and new state through a callback, then announces that render
 * parameters changed.
 */
#include "mask_actions.h"

#include "app_events.h"
#include "capture_sources.h"

namespace qrw {

MaskBroadcast ndiMaskBroadcast(NdiService& ndi)
{
    // The service is held by reference and must outlive the callback.
    return [&ndi](const MaskRect& rect, bool active) { broadcastMask(ndi, rect, active); };
}

MaskRect maskRectOf(const MaskState::Rect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

void toggleMaskAndBroadcast(MaskState& mask, const MaskBroadcast& broadcast, AppEvents& events)
{
    mask.toggleActive();
    // Without a callback the mask still flips and the event still goes out.
    if (broadcast) {
        broadcast(maskRectOf(mask.rect()), mask.active());
    }
    events.renderParametersChanged.broadcast();
}

} // namespace qrw
