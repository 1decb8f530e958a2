#pragma once

#include "overlay_state.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the picture view's layers lie, in frame pixels: the size every layer
// is laid out on, the cut of the still, the split handle and the boxes the
// stack is scaled into. Pure functions, so the view only paints what they give.
namespace qrw {

// The frame size when neither the live picture nor the still gives one.
inline constexpr double kFallbackFrameWidth = 1920;
inline constexpr double kFallbackFrameHeight = 1080;
// The picture stack is shown in a box of this aspect ratio.
inline constexpr double kPictureBoxAspect = 16.0 / 9.0;
// The split handle's diameter is the frame height divided by this.
inline constexpr double kSplitHandleDivisor = 24;

// The size every layer is laid out on: the live slot's, unless its shorter
// side is exactly 1; else the still slot's under the same test; else
// 1920 x 1080. A slot without an image (0 x 0) passes the test, so before
// the first live frame the frame size is 0 x 0.
QSizeF stackFrameSize(QSizeF live, QSizeF still);

// The still overlay's own size: the live size when its shorter side is
// greater than 1, else the still's under the same test, else 1920 x 1080.
QSizeF stillClipSize(QSizeF live, std::optional<QSizeF> still);

// The still texture scaled to the box's width, centred vertically.
QRectF fitWidthRect(QSizeF content, QSizeF box);

// The part of a box of `size` where the still shows. The divider lies at
// splitPosition of the width (vertical split) or height (horizontal split);
// the still lies left of / above it, or right of / below it when flipped.
QRectF stillCutRect(QSizeF size, OverlayMode mode, double splitPosition, bool sideFlipped);

// Where the still texture and its cut lie inside the overlay box.
struct StillClipLayout {
    QSizeF box;
    QRectF image;
    QRectF cut;
};
StillClipLayout stillClipLayout(QSizeF live, std::optional<QSizeF> still, QSizeF stillTexture, OverlayMode mode,
                                double splitPosition, bool sideFlipped);

// The split handle's box on the divider, centred on the frame's middle
// line; none without a split.
std::optional<QRectF> splitHandleRect(QSizeF frame, OverlayMode mode, double splitPosition);

// The divider after one drag update of `delta` frame pixels, within 0..1.
// Without a frame extent along the split, or for a non-finite movement, the
// position stays as it is.
double draggedSplitPosition(double splitPosition, OverlayMode mode, QPointF delta, QSizeF frame);

// The box of aspect 16:9 in a picture area: the full width, as tall as the
// aspect asks when the area allows it, else the full height; centred.
QRectF pictureBoxRect(const QRectF& area);

// `content` scaled uniformly to fit inside `box`, centred; empty when the
// content has no extent.
QRectF containRect(QSizeF content, const QRectF& box);

} // namespace qrw
