#include "waveform_box.h"

#include "waveform_graticule_painter.h"

#include <QPainter>

namespace qrw {

void WaveformBox::paint(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, fill);
    QColor border = graticuleLabelColor;
    border.setAlphaF(static_cast<float>(borderOpacity));
    painter.fillRect(QRectF(rect.left(), rect.top(), borderWidth, rect.height()), border);
    painter.fillRect(QRectF(rect.right() - borderWidth, rect.top(), borderWidth, rect.height()), border);
    painter.restore();
}

} // namespace qrw
