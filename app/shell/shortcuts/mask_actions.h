#pragma once

#include "mask_state.h"
#include "video_worker.h"

#include <functional>

namespace qrw {

struct AppEvents;
class NdiService;

// Sends the mask to the capture workers.
using MaskBroadcast = std::function<void(const MaskRect& rect, bool active)>;

// broadcastMask to this service and the other capture services.
MaskBroadcast ndiMaskBroadcast(NdiService& ndi);

MaskRect maskRectOf(const MaskState::Rect& rect);

// The mask key and the toolbar's mask button: switch the mask, send it with
// its new flag, then have the selected still rendered again.
void toggleMaskAndBroadcast(MaskState& mask, const MaskBroadcast& broadcast, AppEvents& events);

} // namespace qrw
