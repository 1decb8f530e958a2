/*
 * Copies the shared mask's edges and switch into the types used for opening a source.
 */
#include "mask_for_opener.h"

namespace qrw {

MaskRect maskRectFrom(const MaskState::Rect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

SourceOpener::Mask currentMaskForOpener()
{
    const MaskState& state = MaskState::instance();
    return {maskRectFrom(state.rect()), state.active()};
}

} // namespace qrw
