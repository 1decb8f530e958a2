#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qrw {

// A filled rounded rectangle behind a panel, with an optional border line.
struct PanelDecoration {
    QColor fill;
    int radius = 0;
    QColor border = Qt::transparent;
    double borderWidth = 0.0;

    void paint(QPainter& painter, const QRectF& rect) const;
};

// Side panels: colorPanel, radiusLarge corners.
PanelDecoration panelDecoration();
// The source selector, scope option popups and shell boxes: the colour, radiusSmall corners.
PanelDecoration roundedPanelDecoration(const QColor& color);

} // namespace qrw
