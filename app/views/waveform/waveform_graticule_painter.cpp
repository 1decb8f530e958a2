#include "waveform_graticule_painter.h"

#include "waveform_kind.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace qrw {

void WaveformGraticulePainter::paint(QPainter& painter, const QSizeF& size) const
{
    paint(painter, graticule(size.width()));
}

WaveformGraticule WaveformGraticulePainter::graticule(double canvasWidth) const
{
    return waveformGraticule(waveformGraticuleInput(m_settings, m_slot, canvasWidth));
}

void WaveformGraticulePainter::paint(QPainter& painter, const WaveformGraticule& graticule)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const GraticuleLine& line : graticule.lines) {
        QColor color(Qt::white);
        color.setAlphaF(static_cast<float>(line.opacity));
        QPen pen(color, graticuleLineWidth);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(line.from.x, line.from.y), QPointF(line.to.x, line.to.y));
    }
    QFont font;
    font.setPixelSize(graticuleLabelPixelSize);
    font.setWeight(QFont::Thin);
    painter.setFont(font);
    painter.setPen(graticuleLabelColor);
    const double height = QFontMetricsF(font).height();
    for (const GraticuleLabel& label : graticule.labels) {
        const QRectF box(label.topLeft.x, label.topLeft.y, graticuleLabelWidth, height);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                         QString::fromStdString(label.text));
    }
    painter.restore();
}

} // namespace qrw
