/*
 * Draws the chromaticity plot's lines, labels, curves, dots and temperature readout from geometry
 * worked out anew for the hover point at each paint. Drawing order is stacking order: the curves
 * cover the axis labels, and the readout lies on top. The owner asks shouldRepaint, with the
 * painter it is replacing, whether a new hover point changes the picture.
 */
#include "chromaticity_graticule_painter.h"

#include "app_style.h"
#include "graticule_colors.h"
#include "graticule_labels.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace qrw {

bool ChromaticityGraticulePainter::shouldRepaint(const ChromaticityGraticulePainter& previous) const
{
    if (m_hover.has_value() != previous.m_hover.has_value()) {
        return true;
    }
    // Both points are present or both absent here; two absent ones are equal, so nothing is
    // repainted.
    return m_hover && (m_hover->x != previous.m_hover->x || m_hover->y != previous.m_hover->y);
}

// The size goes unused, since the geometry already comes in canvas coordinates.
void ChromaticityGraticulePainter::paint(QPainter& painter, const QSizeF&) const
{
    const geometry::ChromaticityGraticule g = geometry::chromaticityGraticule(m_hover);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const geometry::ChromaticityLine& line : g.lines) {
        painter.setPen(QPen(colorOf(line.color), line.width));
        painter.drawLine(pointOf(line.from), pointOf(line.to));
    }
    drawGraticuleLabels(painter, g.axisLabels, graticuleLabelFont(axisLabelPixelSize, QFont::Bold),
                        geometry::kChromaticityAxisLabelWidth, Qt::AlignLeft);
    for (const geometry::ChromaticityPolyline& line : g.polylines) {
        QPainterPath path;
        // Needs at least one point in each polyline; front() of an empty one is undefined.
        path.moveTo(pointOf(line.points.front()));
        for (std::size_t i = 1; i < line.points.size(); ++i) {
            path.lineTo(pointOf(line.points[i]));
        }
        if (line.closed) {
            path.closeSubpath();
        }
        painter.setPen(QPen(colorOf(line.color), line.width));
        painter.drawPath(path);
    }
    const QColor dotColor(QRgb(0xFF000000u | geometry::kChromaticityDotColor));
    for (std::size_t i = 0; i < g.dots.size(); ++i) {
        // The white point is an open ring, so the image shows through its middle.
        if (i == geometry::kWhitePointDot) {
            painter.setPen(QPen(dotColor, geometry::kWhitePointRingWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(pointOf(g.dots[i]), geometry::kWhitePointRingRadius, geometry::kWhitePointRingRadius);
            continue;
        }
        // Set again for each filled dot, because the ring leaves its own pen and an empty brush
        // behind.
        painter.setPen(Qt::NoPen);
        painter.setBrush(dotColor);
        painter.drawEllipse(pointOf(g.dots[i]), geometry::kChromaticityDotRadius, geometry::kChromaticityDotRadius);
    }
    if (g.readout) {
        const QFont font = TextStyle{fontFamilyMono, readoutPixelSize, QFont::Normal, Qt::white}.font();
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QString text = QString::fromStdString(g.readout->text);
        const QPointF at = pointOf(g.readout->topLeft);
        // The backing hugs the text but is never wider than the readout: with a limit of 60, a 45
        // wide text gets 45 and an 80 wide one gets 60.
        const QRectF box(at, QSizeF(std::min(metrics.horizontalAdvance(text), geometry::kTemperatureReadoutWidth),
                                    metrics.height()));
        painter.fillRect(box, QColor(0, 0, 0, 128));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(at, QSizeF(geometry::kTemperatureReadoutWidth, metrics.height())),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    painter.restore();
}

} // namespace qrw
