/*
 * Builds the vectorscope's scale from the painter's four fields and strokes it around the canvas
 * centre. Lines come first, then boxes, then labels, all under one zoomed transform, so pen widths
 * and text grow with the zoom as well.
 */
#include "vectorscope_graticule_painter.h"

#include "graticule_colors.h"
#include "graticule_labels.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace qrw {

geometry::VectorscopeGraticule VectorscopeGraticulePainter::graticule() const
{
    return geometry::vectorscopeGraticule({m_zoom, m_space, m_coloredBoxes, m_smpteBoxes});
}

void VectorscopeGraticulePainter::paint(QPainter& painter, const QSizeF&) const
{
    const geometry::VectorscopeGraticule g = graticule();
    if (g.zoom <= 0.0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The geometry is relative to the centre: the origin moves there first, and the zoom then
    // spreads everything out from it.
    painter.translate(geometry::kVectorscopeCentre.x, geometry::kVectorscopeCentre.y);
    painter.scale(g.zoom, g.zoom);
    QColor lineColor(Qt::white);
    lineColor.setAlphaF(static_cast<float>(lineOpacity));
    QColor outlineColor(Qt::black);
    outlineColor.setAlphaF(static_cast<float>(outlineOpacity));
    const QPen line(lineColor, lineWidth);
    const QPen outline(outlineColor, outlineWidth);
    painter.setBrush(Qt::NoBrush);
    for (const geometry::VectorscopeLine& l : g.lines) {
        // The 1.25 wide outline goes under the 0.75 wide line and shows 0.25 on each side.
        for (const QPen& pen : {outline, line}) {
            painter.setPen(pen);
            painter.drawLine(pointOf(l.from), pointOf(l.to));
        }
    }
    for (const geometry::VectorscopeBox& box : g.boxes) {
        painter.save();
        painter.translate(pointOf(box.centre));
        // The angle is in radians and Qt rotates in degrees: pi / 2 becomes 90. The square is
        // centred on the origin, so it turns about its own middle.
        painter.rotate(box.angle * 180.0 / std::numbers::pi);
        const QRectF square(-box.size / 2, -box.size / 2, box.size, box.size);
        painter.setPen(outline);
        painter.drawRect(square);
        painter.setPen(QPen(colorOf(box.color), box.width));
        painter.drawRect(square);
        painter.restore();
    }
    drawGraticuleLabels(painter, g.labels, graticuleLabelFont(labelPixelSize, QFont::Thin),
                        geometry::kVectorscopeLabelWidth, Qt::AlignHCenter);
    painter.restore();
}

} // namespace qrw
