#include "false_color_legend_painter.h"

#include "app_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace qrw {

namespace {

QColor bandColor(const DisplayColor& color)
{
    // The bytes the renderer's table holds, so legend and picture match exactly.
    const Rgba8 bytes = colorToRgba8(color);
    return QColor(bytes.red, bytes.green, bytes.blue, bytes.alpha);
}

QFont labelFont()
{
    return textMono().withSize(kLegendLabelPixelSize).font();
}

} // namespace

double legendLevelY(double level, double height)
{
    return height - height * (level - kLegendBottomLevel) / kLegendLevelSpan;
}

FalseColorLegendGeometry falseColorLegendGeometry(const Colormap& colormap, QSizeF size, double lineHeight)
{
    const double w = size.width();
    const double h = size.height();
    const double m = w / 2.0;
    // Far-off levels would give coordinates the painter cannot use; a pixel
    // beyond each edge keeps every visible edge where it is.
    const auto y = [h](double level) { return std::clamp(legendLevelY(level, h), -1.0, h + 1.0); };

    FalseColorLegendGeometry geometry;
    double level = kLegendBottomLevel;
    QColor color(0, 0, 0, 0);
    for (const ColormapStop& stop : colormap) {
        const double top = y(stop.level);
        geometry.bands.push_back({QRectF(QPointF(m, top), QPointF(w, y(level) + 1.0)), color});
        level = stop.level;
        color = bandColor(stop.color);
    }
    geometry.bands.push_back({QRectF(QPointF(m, 0.0), QPointF(w, y(level))), color});

    for (int k = 0; k < kLegendMarkCount; ++k) {
        const int mark = k * kLegendMarkStep;
        const double at = legendLevelY(mark, h);
        geometry.marks.push_back({QString::number(mark),
                                  QRectF(0.0, at - kLegendLabelRise, m - kLegendTickLength, lineHeight),
                                  QLineF(m - kLegendTickLength, at, m, at)});
    }
    return geometry;
}

void FalseColorLegendPainter::paint(QPainter& painter, QSizeF size) const
{
    const QFont font = labelFont();
    const FalseColorLegendGeometry geometry = falseColorLegendGeometry(m_colormap, size, QFontMetricsF(font).height());
    painter.save();
    for (const LegendBand& band : geometry.bands) {
        painter.fillRect(band.rect, band.color);
    }
    painter.setFont(font);
    // A cosmetic pen of width 0: one device pixel at every scale.
    painter.setPen(QPen(Qt::white, 0));
    for (const LegendMark& mark : geometry.marks) {
        painter.drawText(mark.textBox, Qt::AlignRight | Qt::AlignTop, mark.label);
        painter.drawLine(mark.tick);
    }
    painter.restore();
}

} // namespace qrw
