#pragma once

#include "capture_sources.h"
#include "mask_state.h"

namespace qrw {

// The mask a newly opened source starts with: MaskState's rectangle and switch.
SourceOpener::Mask currentMaskForOpener();

MaskRect maskRectFrom(const MaskState::Rect& rect);

} // namespace qrw
