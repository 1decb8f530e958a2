/*
 * Turns each new widget size into a scale factor and a centred rectangle, stores both, and hands
 * them to the callback, which does the actual placing of children.
 */
#include "scaled_canvas.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace qrw {

ScaledCanvas::ScaledCanvas(QSize logicalSize, Place place, QWidget* parent)
    : QWidget(parent), m_logicalSize(logicalSize), m_place(std::move(place)), m_area(QPoint(0, 0), logicalSize)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(1, 1);
}

int ScaledCanvas::heightForWidth(int width) const
{
    return static_cast<int>(std::lround(static_cast<double>(width) * m_logicalSize.height() / m_logicalSize.width()));
}

void ScaledCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize available = size();
    const double sx = static_cast<double>(available.width()) / m_logicalSize.width();
    const double sy = static_cast<double>(available.height()) / m_logicalSize.height();
    // The tighter axis decides: a logical 800 x 600 in a 1600 x 800 widget gives ratios 2 and
    // 1.33, so the area becomes 1067 x 800 at x = 266.
    const double scale = std::max(0.0, std::min(sx, sy));
    // With no width or height, the last factor and area stay and the callback is skipped.
    if (scale <= 0.0) {
        return; // not laid out yet
    }
    m_scale = scale;
    const QSize scaled(static_cast<int>(std::lround(m_logicalSize.width() * scale)),
                       static_cast<int>(std::lround(m_logicalSize.height() * scale)));
    m_area =
        QRect(QPoint((available.width() - scaled.width()) / 2, (available.height() - scaled.height()) / 2), scaled);
    m_place(m_scale, m_area);
}

} // namespace qrw
