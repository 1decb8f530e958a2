/*
 * Turns mouse drags into rectangle updates in MaskState and paints the mask read back from there.
 * The scale and origin given to setFrame convert widget positions to frame pixels. A press picks
 * the part under the pointer, each move sends the step since the last event through dragMask, and
 * the left button's release ends the drag. No rectangle is kept here, so hit tests and painting
 * follow changes made elsewhere.
 */
#include "mask_editor.h"

#include "app_events.h"
#include "mask_for_opener.h"
#include "mask_painter.h"

#include <QMouseEvent>
#include <QPainter>

namespace qrw {

MaskEditor::MaskEditor(MaskState& state, MaskBroadcast broadcast, QWidget* parent)
    : QWidget(parent), m_state(state), m_broadcast(std::move(broadcast))
{
    setObjectName(QStringLiteral("maskEditor"));
    // Without tracking, Qt sends moves only while a button is down, and the hover cursor would not
    // change.
    setMouseTracking(true);
    m_listener = m_state.listen([this] { update(); });
}

MaskEditor::~MaskEditor()
{
    m_state.unlisten(m_listener);
}

void MaskEditor::setFrame(QSizeF frame, double scale, QPointF origin)
{
    m_frame = frame;
    m_scale = scale;
    m_origin = origin;
    update();
}

QPointF MaskEditor::toFrame(QPointF widgetPoint) const
{
    return m_scale > 0 ? (widgetPoint - m_origin) / m_scale : QPointF();
}

void MaskEditor::paintEvent(QPaintEvent*)
{
    if (!(m_scale > 0)) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(m_origin);
    painter.scale(m_scale, m_scale);
    const MaskState::Rect& rect = m_state.rect();
    MaskPainter(rect).paint(painter, m_frame);

    const double half = kMaskLineWidth / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, kMaskLineWidth));
    const QRectF body = QRectF(QPointF(rect.left, rect.top), QPointF(rect.right, rect.bottom)).normalized();
    // A pen straddles its path, so the 2 px border is inset by 1 to keep its outer edge on the
    // mask's edge.
    painter.drawRect(body.adjusted(half, half, -half, -half));

    painter.setPen(QPen(Qt::black, kMaskLineWidth));
    painter.setBrush(Qt::white);
    // A radius of 14 plus half the pen gives 15, the same radius that maskPartAt tests.
    const double radius = kMaskHandleSize / 2 - half;
    painter.drawEllipse(QPointF(rect.left, rect.top), radius, radius);
    painter.drawEllipse(QPointF(rect.right, rect.bottom), radius, radius);
}

void MaskEditor::showCursorFor(std::optional<MaskDragPart> part)
{
    if (!part) {
        unsetCursor();
    } else if (*part == MaskDragPart::body) {
        setCursor(Qt::SizeAllCursor);
    } else {
        setCursor(Qt::SizeFDiagCursor);
    }
}

void MaskEditor::mousePressEvent(QMouseEvent* event)
{
    const auto part = maskPartAt(m_state.rect(), toFrame(event->position()));
    if (event->button() != Qt::LeftButton || !part) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    m_dragged = part;
    m_lastGlobal = event->globalPosition();
    m_moved = false;
}

void MaskEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragged) {
        showCursorFor(maskPartAt(m_state.rect(), toFrame(event->position())));
        event->ignore();
        return;
    }
    // Global positions keep the step right even if this widget is moved during the drag. At a
    // scale of 0.5, 30 widget pixels are 60 frame pixels.
    const QPointF delta = m_scale > 0 ? (event->globalPosition() - m_lastGlobal) / m_scale : QPointF();
    m_lastGlobal = event->globalPosition();
    m_moved = true;
    const MaskState::Rect next = dragMask(*m_dragged, m_state.rect(), delta, m_frame);
    m_state.setRect(next);
    if (m_broadcast) {
        m_broadcast(maskRectFrom(next), m_state.active());
    }
}

void MaskEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragged || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragged.reset();
    // A click without movement left the rectangle alone, so there is nothing to apply.
    if (m_moved) {
        AppEvents::instance().renderParametersChanged.broadcast();
    }
}

} // namespace qrw
