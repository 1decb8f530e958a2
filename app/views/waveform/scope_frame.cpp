/*
 * Paints a panel behind one child widget that a layout keeps off the edges. Each paint fills three
 * rectangles that leave out the four corner squares, then copies those squares from a cached
 * image, which is built on the first paint and again when the device pixel ratio changes.
 */
#include "scope_frame.h"

#include "app_style.h"
#include "panel_decoration.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qrw {

ScopeFrame::ScopeFrame(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    layout->addWidget(child);
}

void ScopeFrame::paintEvent(QPaintEvent*)
{
    // The panel is opaque but for its rounded corners: the inside is filled
    // straight away, each corner is copied from one small drawn panel.
    const int r = kRadiusSmall;
    const qreal ratio = devicePixelRatioF();
    if (m_corners.isNull() || m_corners.devicePixelRatio() != ratio) {
        // Twice the radius on each side is just enough for four whole corners, one per quadrant.
        m_corners = QImage(QSize(2 * r, 2 * r) * ratio, QImage::Format_ARGB32_Premultiplied);
        m_corners.setDevicePixelRatio(ratio);
        m_corners.fill(Qt::transparent);
        QPainter corners(&m_corners);
        roundedPanelDecoration(colorPanel).paint(corners, QRectF(0, 0, 2 * r, 2 * r));
    }
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(QRect(r, 0, w - 2 * r, h), colorPanel);
    painter.fillRect(QRect(0, r, r, h - 2 * r), colorPanel);
    painter.fillRect(QRect(w - r, r, r, h - 2 * r), colorPanel);
    for (const QPoint corner : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
        const QPoint at(corner.x() * (w - r), corner.y() * (h - r));
        // The target counts in widget coordinates but the source in image pixels, hence the ratio:
        // with r = 4 and ratio 2, the bottom right corner is read from (8, 8), 8 x 8.
        painter.drawImage(QRect(at, QSize(r, r)), m_corners, QRectF(QPointF(corner) * r * ratio, QSizeF(r, r) * ratio));
    }
}

} // namespace qrw
