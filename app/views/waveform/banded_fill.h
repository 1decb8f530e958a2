#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qrw {

// The painter blends a translucent fill, or any fill under a clip of several
// rectangles, in spans, and splits a call of 96 or more spans over its
// thread pool: a wake and a wait on other threads for a few thousand pixels.
// This fill draws the same pixels in bands of fewer device rows, each under a
// clip rectangle of whole device pixels, so the blend stays on the calling
// thread. Under a transform that is more than a scale, or a fractional
// device pixel ratio, it is the painter's fill as it stands.
void fillRectInBands(QPainter& painter, const QRectF& rect, const QColor& color);

} // namespace qrw
