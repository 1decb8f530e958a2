#pragma once

#include "waveform_graticule_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace qrw {

// Draws each label's text in the graticule's label grey, in a box `width`
// wide and one line of `font` high at the label's top-left corner; the
// text may run out of its box.
template <typename Labels>
void drawGraticuleLabels(QPainter& painter, const Labels& labels, const QFont& font, double width,
                         Qt::Alignment horizontal)
{
    painter.setFont(font);
    painter.setPen(graticuleLabelColor);
    const double height = QFontMetricsF(font).height();
    for (const auto& label : labels) {
        painter.drawText(QRectF(label.topLeft.x, label.topLeft.y, width, height),
                         horizontal | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                         QString::fromUtf8(label.text.data(), static_cast<qsizetype>(label.text.size())));
    }
}

// The default font at a pixel size and weight.
inline QFont graticuleLabelFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace qrw
