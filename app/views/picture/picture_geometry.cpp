/*
 * Calculates the rectangles and sizes for the picture view's layers from plain values, without any
 * state. The still's layout chains three steps: stillClipSize picks the box, fitWidthRect places
 * the image in it and stillCutRect limits what shows. The divider functions share one position, a
 * fraction of the width or height depending on the mode. pictureBoxRect and containRect then give
 * the area into which the finished stack is scaled.
 */
#include "picture_geometry.h"

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {

double shorterSide(QSizeF size)
{
    return std::min(size.width(), size.height());
}

QSizeF fallbackFrameSize()
{
    return {kFallbackFrameWidth, kFallbackFrameHeight};
}

} // namespace

QSizeF stackFrameSize(QSizeF live, QSizeF still)
{
    if (shorterSide(live) != 1.0) {
        return live;
    }
    if (shorterSide(still) != 1.0) {
        return still;
    }
    return fallbackFrameSize();
}

QSizeF stillClipSize(QSizeF live, std::optional<QSizeF> still)
{
    // Unlike in stackFrameSize, an empty 0 x 0 live size fails this test, so the still's size is
    // tried next.
    if (shorterSide(live) > 1.0) {
        return live;
    }
    if (still && shorterSide(*still) > 1.0) {
        return *still;
    }
    return fallbackFrameSize();
}

QRectF fitWidthRect(QSizeF content, QSizeF box)
{
    if (!(content.width() > 0) || !(content.height() > 0)) {
        return {};
    }
    // The height may exceed the box: 4000 x 3000 in 1920 x 1080 becomes 1440 high and starts at y
    // = -180.
    const double height = content.height() * box.width() / content.width();
    return {0, (box.height() - height) / 2, box.width(), height};
}

QRectF stillCutRect(QSizeF size, OverlayMode mode, double splitPosition, bool sideFlipped)
{
    const QRectF whole(QPointF(0, 0), size);
    // This is the still's share of the side. Flipped at position 0.3 it is 0.7: on a width of 1920
    // the cut is 1344 wide and starts at 576, which is again 0.3 of the width.
    const double f = std::clamp(sideFlipped ? 1.0 - splitPosition : splitPosition, 0.0, 1.0);
    switch (mode) {
    case OverlayMode::splitVertical: {
        const double width = f * size.width();
        return {sideFlipped ? size.width() - width : 0.0, 0.0, width, size.height()};
    }
    case OverlayMode::splitHorizontal: {
        const double height = f * size.height();
        return {0.0, sideFlipped ? size.height() - height : 0.0, size.width(), height};
    }
    case OverlayMode::opacity:
        break;
    }
    return whole;
}

StillClipLayout stillClipLayout(QSizeF live, std::optional<QSizeF> still, QSizeF stillTexture, OverlayMode mode,
                                double splitPosition, bool sideFlipped)
{
    const QSizeF box = stillClipSize(live, still);
    return {box, fitWidthRect(stillTexture, box), stillCutRect(box, mode, splitPosition, sideFlipped)};
}

std::optional<QRectF> splitHandleRect(QSizeF frame, OverlayMode mode, double splitPosition)
{
    // Both split modes take the size from the height, so a 1080 high frame gives a 45 px handle
    // either way.
    const double c = frame.height() / kSplitHandleDivisor;
    switch (mode) {
    case OverlayMode::splitVertical:
        return QRectF(frame.width() * splitPosition - c / 2, frame.height() / 2 - c / 2, c, c);
    case OverlayMode::splitHorizontal:
        return QRectF(frame.width() / 2 - c / 2, frame.height() * splitPosition - c / 2, c, c);
    case OverlayMode::opacity:
        break;
    }
    return std::nullopt;
}

double draggedSplitPosition(double splitPosition, OverlayMode mode, QPointF delta, QSizeF frame)
{
    double movement = 0;
    double extent = 0;
    if (mode == OverlayMode::splitVertical) {
        movement = delta.x();
        extent = frame.width();
    } else if (mode == OverlayMode::splitHorizontal) {
        movement = delta.y();
        extent = frame.height();
    }
    // Before the first frame the extent is 0: a division would store NaN or infinity.
    if (!(extent > 0) || !std::isfinite(movement) || !std::isfinite(extent)) {
        return splitPosition;
    }
    // A step of 192 px on a 1920 wide frame moves the divider from 0.5 to 0.6.
    return std::clamp(splitPosition + movement / extent, 0.0, 1.0);
}

QRectF pictureBoxRect(const QRectF& area)
{
    const double width = std::max(area.width(), 0.0);
    // An area of 1600 x 1200 gives a height of 900 and a top margin of 150. At 1600 x 600 the
    // height stops at 600 while the width stays 1600. The inner max keeps the upper bound from
    // falling below the lower one.
    const double height = std::clamp(width / kPictureBoxAspect, 0.0, std::max(area.height(), 0.0));
    return {area.left(), area.top() + (area.height() - height) / 2, width, height};
}

QRectF containRect(QSizeF content, const QRectF& box)
{
    if (!(content.width() > 0) || !(content.height() > 0) || box.isEmpty()) {
        return {};
    }
    // The tighter side decides: 1440 x 1080 in a 1600 x 900 box scales by 0.833 to 1200 x 900,
    // leaving 200 on the left and right.
    const double scale = std::min(box.width() / content.width(), box.height() / content.height());
    const QSizeF shown = content * scale;
    return {box.left() + (box.width() - shown.width()) / 2, box.top() + (box.height() - shown.height()) / 2,
            shown.width(), shown.height()};
}

} // namespace qrw
