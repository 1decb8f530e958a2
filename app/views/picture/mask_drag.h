#pragma once

#include "mask_state.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

// How one drag update moves or resizes the measurement mask, and which part
// of the mask editor lies under a point. Frame pixels throughout. The clamps
// only shape a drag: a stored rectangle is never rewritten because the frame
// changed (the renderer clips it to each frame).
namespace qrw {

// The editor's handles: circles of this diameter on the two corners.
inline constexpr double kMaskHandleSize = 30;
// The body's border and the handles' ring.
inline constexpr double kMaskLineWidth = 2;
// The upper bound a move uses when the rectangle does not fit the frame.
inline constexpr double kMaskOversizeMoveRange = 0.01;

enum class MaskDragPart { body, topLeft, bottomRight };

// The rectangle after one drag update of `delta` on a frame of `frame`. A
// non-finite movement counts as none.
MaskState::Rect dragMask(MaskDragPart part, const MaskState::Rect& rect, QPointF delta, QSizeF frame);

// The part that takes a drag at `point`: the bottom-right handle over the
// top-left one over the body; none outside them.
std::optional<MaskDragPart> maskPartAt(const MaskState::Rect& rect, QPointF point);

} // namespace qrw
