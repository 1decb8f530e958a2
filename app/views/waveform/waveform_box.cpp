#include "waveform_box.h"

#include "waveform_graticule_painter.h"

#include <QPainter>

namespace qrw {

void WaveformBox::paint(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    // The fill lands on whole device pixels: anti-aliased, a box this large
    // costs more than the rest of a tile's paint and looks no different.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, fill);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = graticuleLabelColor;
    border.setAlphaF(static_cast<float>(borderOpacity));
    painter.fillRect(QRectF(rect.left(), rect.top(), borderWidth, rect.height()), border);
    painter.fillRect(QRectF(rect.right() - borderWidth, rect.top(), borderWidth, rect.height()), border);
    painter.restore();
}

} // namespace qrw
