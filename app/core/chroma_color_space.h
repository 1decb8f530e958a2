#pragma once

#include "renderer_choices.h"
#include "scope_kinds.h"

namespace qrw {

// Frame sizes above these use the next colour space when none is chosen; the
// renderer applies the same thresholds, so the graticule matches the trace.
inline constexpr int kSdMaxWidth = 720;
inline constexpr int kSdMaxHeight = 576;
inline constexpr int kHdMaxWidth = 1920;
inline constexpr int kHdMaxHeight = 1080;

// The colour space of the vectorscope graticule and the colour-space label:
// the override when one is set, otherwise chosen by the frame size.
YUVColorSpaces chromaColorSpace(RendererColorSpace colorSpaceOverride, int frameWidth, int frameHeight);

} // namespace qrw
