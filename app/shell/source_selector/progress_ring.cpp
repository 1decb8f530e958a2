/*
 * Draws a three-quarter ring that turns by repainting from a timer, which runs only between the
 * show and hide events.
 */
#include "progress_ring.h"

#include <QPainter>
#include <QTimer>

namespace qrw {

namespace {
constexpr int kFrameMillis = 16;
constexpr int kDegreesPerFrame = 6;
constexpr int kArcDegrees = 270;
} // namespace

ProgressRing::ProgressRing(int diameter, int stroke, QColor color, QWidget* parent)
    : QWidget(parent), m_stroke(stroke), m_color(color), m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    m_timer->setInterval(kFrameMillis);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Sixty steps of 6 degrees make one turn, about 960 ms; 354 wraps to 0. The angle is
        // negated when painted, so the ring turns clockwise.
        m_angle = (m_angle + kDegreesPerFrame) % 360;
        update();
    });
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    // The pen is centred on the arc, so half its width is kept free inside each edge.
    const qreal inset = m_stroke / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // QPainter counts arcs in sixteenths of a degree.
    painter.drawArc(box, -m_angle * 16, kArcDegrees * 16);
}

void ProgressRing::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void ProgressRing::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

} // namespace qrw
