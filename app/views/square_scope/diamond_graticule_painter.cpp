/*
 * Draws the diamond outlines and labels from a fixed list of items, fitted at each paint to the
 * size the caller passes. The lines are translucent white, and the labels come after them and so
 * lie on top.
 */
#include "diamond_graticule_painter.h"

#include "graticule_labels.h"

#include <QPainter>

namespace qrw {

bool DiamondGraticulePainter::shouldRepaint(const DiamondGraticulePainter& previous) const
{
    // Must come first: the loop below indexes both lists by this one's length.
    if (m_items.size() != previous.m_items.size()) {
        return true;
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const geometry::DiamondItem& a = m_items[i];
        const geometry::DiamondItem& b = previous.m_items[i];
        // Coordinates are compared exactly, so the smallest shift counts as a change.
        if (a.point.x != b.point.x || a.point.y != b.point.y || a.label != b.label || a.upper != b.upper) {
            return true;
        }
    }
    return false;
}

void DiamondGraticulePainter::paint(QPainter& painter, const QSizeF& size) const
{
    const geometry::DiamondGraticule g = geometry::diamondGraticule(m_items, size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(geometry::kDiamondLineOpacity));
    painter.setPen(QPen(color, lineWidth));
    for (const geometry::DiamondLine& line : g.lines) {
        painter.drawLine(QPointF(line.from.x, line.from.y), QPointF(line.to.x, line.to.y));
    }
    drawGraticuleLabels(painter, g.labels, graticuleLabelFont(labelPixelSize, QFont::Thin),
                        geometry::kDiamondLabelWidth, Qt::AlignHCenter);
    painter.restore();
}

} // namespace qrw
