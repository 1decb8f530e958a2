/*
 * Turns left-button drags into changes of the shared split position. A press records the pointer's
 * global position, and each move applies the step since the previous event, converted to frame
 * pixels. The frame and scale for that come from setFrame.
 */
#include "split_handle.h"

#include "icons.h"
#include "picture_geometry.h"

#include <QMouseEvent>
#include <QPainter>

namespace qrw {

SplitHandle::SplitHandle(OverlayState& overlay, QWidget* parent) : QWidget(parent), m_overlay(overlay)
{
    setObjectName(QStringLiteral("splitHandle"));
}

void SplitHandle::setFrame(QSizeF frame, double scale)
{
    m_frame = frame;
    m_scale = scale;
    // The cursor is chosen here alone, so a change of split direction shows in it after the next
    // setFrame.
    setCursor(m_overlay.mode() == OverlayMode::splitHorizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    update();
}

void SplitHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(QPointF(0, 0), QSizeF(size()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, kOpacity));
    painter.drawEllipse(circle);
    const IconGlyph& glyph = m_overlay.mode() == OverlayMode::splitHorizontal ? icons::fitHeight : icons::fitWidth;
    QFont font(glyph.family.toString());
    font.setPixelSize(std::max(1, qRound(circle.height() * kIconScale)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter, glyph.text());
}

void SplitHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    // Global, because the handle itself moves with the divider and local positions would shift
    // under the pointer.
    m_lastGlobal = event->globalPosition();
}

void SplitHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    const QPointF moved = event->globalPosition() - m_lastGlobal;
    m_lastGlobal = event->globalPosition();
    // Also rejects NaN. The last position is already updated, so movement made without a usable
    // scale is dropped.
    if (!(m_scale > 0)) {
        return;
    }
    // At scale 0.5, a 30 pixel move is 60 frame pixels.
    m_overlay.setSplitPosition(
        draggedSplitPosition(m_overlay.splitPosition(), m_overlay.mode(), moved / m_scale, m_frame));
}

void SplitHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
    }
}

} // namespace qrw
