/*
 * Animates a segment across a faint track. A timer that runs between show and hide events advances
 * a phase from 0 towards 1, and painting turns that phase into a position, so the speed scales
 * with the width.
 */
#include "linear_progress_indicator.h"

#include "app_style.h"

#include <QPainter>

#include <cmath>

namespace qrw {

namespace {
constexpr std::chrono::milliseconds kTickInterval{16};
// One run of the segment across the track takes this many ticks.
constexpr double kTicksPerRun = 110.0;
constexpr double kSegmentFraction = 0.35;
constexpr double kTrackOpacity = 0.1;
} // namespace

LinearProgressIndicator::LinearProgressIndicator(QColor color, QWidget* parent) : QWidget(parent), m_color(color)
{
    setFixedHeight(thickness);
    m_tick.setInterval(kTickInterval);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        // The phase wraps to stay below 1; 110 ticks of 16 ms make a run of about 1.8 seconds.
        m_phase = std::fmod(m_phase + 1.0 / kTicksPerRun, 1.0);
        update();
    });
}

void LinearProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(m_color, kTrackOpacity));
    const double w = width();
    // The segment starts just off the left edge and leaves on the right. At a width of 200, phase
    // 0 gives -70 and phase 0.5 gives 65, drawn up to 135.
    const double start = (m_phase * (1.0 + kSegmentFraction) - kSegmentFraction) * w;
    const QRectF segment(std::max(0.0, start), 0.0, std::min(w, start + kSegmentFraction * w) - std::max(0.0, start),
                         height());
    if (segment.width() > 0) {
        painter.fillRect(segment, m_color);
    }
}

void LinearProgressIndicator::showEvent(QShowEvent*)
{
    m_tick.start();
}

void LinearProgressIndicator::hideEvent(QHideEvent*)
{
    m_tick.stop();
}

} // namespace qrw
