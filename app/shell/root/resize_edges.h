#pragma once

#include <QPoint>
#include <QSize>

namespace qrw {

// Which edges of a frameless window a point lies on: the band of `edge`
// pixels along each side, both sides at the corners.
Qt::Edges resizeEdgesAt(QPoint point, QSize size, int edge);

} // namespace qrw
