/*
 * Tests a point against each axis separately, so a corner yields two edges and a point outside
 * yields none.
 */
#include "resize_edges.h"

namespace qrw {

Qt::Edges resizeEdgesAt(QPoint point, QSize size, int edge)
{
    Qt::Edges edges;
    if (point.x() < 0 || point.y() < 0 || point.x() >= size.width() || point.y() >= size.height()) {
        return edges;
    }
    // With width 100 and edge 4, x 3 is left, 95 neither and 96 right.
    if (point.x() < edge) {
        edges |= Qt::LeftEdge;
    } else if (point.x() >= size.width() - edge) {
        edges |= Qt::RightEdge;
    }
    if (point.y() < edge) {
        edges |= Qt::TopEdge;
    } else if (point.y() >= size.height() - edge) {
        edges |= Qt::BottomEdge;
    }
    return edges;
}

} // namespace qrw
