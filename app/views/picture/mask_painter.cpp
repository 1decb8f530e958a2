/*
 * Fills the path that remains once the mask rectangle is cut from the frame rectangle.
 */
#include "mask_painter.h"

#include <QPainter>
#include <QPainterPath>

namespace qrw {

void MaskPainter::paint(QPainter& painter, QSizeF frame) const
{
    QPainterPath outside;
    outside.addRect(QRectF(QPointF(0, 0), frame));
    QPainterPath inside;
    // Swapped edges are put in order here.
    inside.addRect(QRectF(QPointF(m_rect.left, m_rect.top), QPointF(m_rect.right, m_rect.bottom)).normalized());
    painter.fillPath(outside.subtracted(inside), QColor::fromRgbF(0, 0, 0, kOutsideOpacity));
}

} // namespace qrw
