/*
 * Paints a rounded, optionally bordered box and supplies the two stock decorations, which set no
 * border.
 */
#include "panel_decoration.h"

#include "app_style.h"

#include <QPainter>
#include <QPainterPath>

namespace qrw {

void PanelDecoration::paint(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so half its width goes inside: a border of 2 insets by 1
    // and ends at rect's edge.
    const double inset = borderWidth / 2.0;
    const QRectF box = rect.adjusted(inset, inset, -inset, -inset);
    painter.setBrush(fill);
    if (borderWidth > 0.0 && border.alpha() > 0) {
        painter.setPen(QPen(border, borderWidth));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.drawRoundedRect(box, radius, radius);
    painter.restore();
}

PanelDecoration panelDecoration()
{
    return PanelDecoration{colorPanel, kRadiusLarge};
}

PanelDecoration roundedPanelDecoration(const QColor& color)
{
    return PanelDecoration{color, kRadiusSmall};
}

} // namespace qrw
