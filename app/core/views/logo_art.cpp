/*
 * Paints the two pixmaps with QPainter from fixed coordinates, building a new one on each call.
 * Both fill the pixmap with transparency before painting and share the zigzag of tracePath, fitted
 * into a rectangle shrunk from their own frame, so moving a frame moves its trace along.
 */
#include "logo_art.h"

#include "app_style.h"

#include <QPainter>
#include <QPainterPath>

namespace qrw::logoArt {

namespace {

// A waveform-like trace across the box: the product's mark.
QPainterPath tracePath(const QRectF& box)
{
    QPainterPath path;
    path.moveTo(box.left(), box.center().y());
    const int steps = 6;
    for (int i = 1; i <= steps; ++i) {
        const double x = box.left() + box.width() * i / steps;
        // Even steps peak a fifth below the top, odd ones dip a fifth above the bottom; for the
        // box logoWhite passes, top 38 and height 44, that is y 46.8 and 73.2.
        const double y = (i % 2 == 0) ? box.top() + box.height() * 0.2 : box.bottom() - box.height() * 0.2;
        path.lineTo(x, y);
    }
    return path;
}

} // namespace

QPixmap logoWhite()
{
    const QSize size(420, 120);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF mark(8, 20, 80, 80);
    painter.setPen(QPen(Qt::white, 5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(mark, 14, 14);
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tracePath(mark.adjusted(14, 18, -14, -18)));
    painter.setFont(baseTextStyle().withSize(64).withWeight(QFont::Light).font());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(110, 0, size.width() - 110, size.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("QUARVO"));
    return pixmap;
}

QPixmap iconShadow()
{
    const QSize size(48, 48);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(12, 10, 24, 24);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    // Drawn first so the icon covers it: it spans x 10 to 38 and y 11 to 39, leaving 2 units at
    // the sides and 5 below.
    painter.drawRoundedRect(box.translated(0, 3).adjusted(-2, -2, 2, 2), 7, 7);
    painter.setBrush(colorPrimary);
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tracePath(box.adjusted(4, 6, -4, -6)));
    return pixmap;
}

} // namespace qrw::logoArt
