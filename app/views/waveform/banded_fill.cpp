#include "banded_fill.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {

// Device rows a band: below the painter's threshold of 96 spans even with a
// second span a row.
constexpr int kBandRows = 40;

} // namespace

void fillRectInBands(QPainter& painter, const QRectF& rect, const QColor& color)
{
    const QTransform world = painter.worldTransform();
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Clip rectangles in the painter's untransformed coordinates are whole
    // device pixels only at a whole device pixel ratio.
    if (world.type() > QTransform::TxScale || ratio != std::floor(ratio)) {
        painter.fillRect(rect, color);
        return;
    }
    const int band = std::max(1, kBandRows / static_cast<int>(ratio));
    const QRect covered = world.mapRect(rect).toAlignedRect();
    if (covered.height() <= band) {
        painter.fillRect(rect, color);
        return;
    }
    for (int top = covered.top(); top <= covered.bottom(); top += band) {
        painter.save();
        painter.resetTransform();
        painter.setClipRect(QRect(covered.left(), top, covered.width(), band), Qt::IntersectClip);
        painter.setWorldTransform(world);
        painter.fillRect(rect, color);
        painter.restore();
    }
}

} // namespace qrw
