/*
 * Computes the mask rectangle that follows from one drag step and finds the part under a point.
 * Both functions are pure: the caller keeps the rectangle and the part between steps and feeds
 * each result into the next call.
 */
#include "mask_drag.h"

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {

double finiteOrZero(double value)
{
    // NaN compares false both ways, so std::clamp would hand it through into the returned
    // rectangle.
    return std::isfinite(value) ? value : 0.0;
}

// Upper bounds are never below 0, so clamp keeps its precondition.
double clampTo(double value, double upper)
{
    return std::clamp(value, 0.0, std::max(upper, 0.0));
}

bool withinHandle(QPointF point, QPointF centre)
{
    const QPointF d = point - centre;
    const double radius = kMaskHandleSize / 2;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

} // namespace

MaskState::Rect dragMask(MaskDragPart part, const MaskState::Rect& rect, QPointF delta, QSizeF frame)
{
    const double dx = finiteOrZero(delta.x());
    const double dy = finiteOrZero(delta.y());
    const double w = finiteOrZero(frame.width());
    const double h = finiteOrZero(frame.height());
    const double width = rect.right - rect.left;
    const double height = rect.bottom - rect.top;

    switch (part) {
    case MaskDragPart::body: {
        double maxLeft = w - width;
        // A mask as large as the frame or larger has no room to move. With a width of 2000 on a
        // 1920 frame, maxLeft is -80 and becomes 0.01, which pins the left edge close to 0.
        if (!(maxLeft > 0)) {
            maxLeft = kMaskOversizeMoveRange;
        }
        double maxTop = h - height;
        if (!(maxTop > 0)) {
            maxTop = kMaskOversizeMoveRange;
        }
        const double left = clampTo(rect.left + dx, maxLeft);
        const double top = clampTo(rect.top + dy, maxTop);
        return {left, top, left + width, top + height};
    }
    case MaskDragPart::topLeft: {
        const double left = clampTo(rect.left + dx, w);
        const double top = clampTo(rect.top + dy, h);
        // The width shrinks by what the left edge gains: from 100..300, a dx of 20 gives left 120
        // and width 180, so the right edge stays at 300.
        const double newWidth = clampTo(width - dx, w - left);
        const double newHeight = clampTo(height - dy, h - top);
        return {left, top, left + newWidth, top + newHeight};
    }
    case MaskDragPart::bottomRight: {
        const double newWidth = clampTo(width + dx, w - rect.left);
        const double newHeight = clampTo(height + dy, h - rect.top);
        return {rect.left, rect.top, rect.left + newWidth, rect.top + newHeight};
    }
    }
    return rect;
}

std::optional<MaskDragPart> maskPartAt(const MaskState::Rect& rect, QPointF point)
{
    // On a mask of zero size both handles coincide; testing this one first means a drag can pull
    // the mask open again.
    if (withinHandle(point, {rect.right, rect.bottom})) {
        return MaskDragPart::bottomRight;
    }
    if (withinHandle(point, {rect.left, rect.top})) {
        return MaskDragPart::topLeft;
    }
    if (point.x() >= rect.left && point.x() <= rect.right && point.y() >= rect.top && point.y() <= rect.bottom) {
        return MaskDragPart::body;
    }
    return std::nullopt;
}

} // namespace qrw
