#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

class QPainter;

namespace qrw {

// Scope images are drawn pixel for pixel: nearest sampling keeps a trace
// crisp at 1:1 and above. Smaller than 1:1, nearest sampling skips whole rows
// and columns, and a one-row trace (a flat field) can vanish; bilinear
// sampling keeps it only as a dim smear near 0.5 and loses it below. So a
// smaller scope image is first reduced to the device pixels it covers, each
// keeping the brightest value of the source pixels under it: every source row
// and column lands in at least one output pixel, at its full brightness.

// `image` reduced to `size` (at most its own size on each axis), each output
// pixel the per-channel maximum of the source pixels it covers. 32-bit
// images keep their format; others are converted to ARGB32 premultiplied.
QImage peakDownscale(const QImage& image, QSize size);
// The same reduction a byte at a time, kept to check the fast one against.
QImage peakDownscaleReference(const QImage& image, QSize size);

// Draws `image` into `target` (painter coordinates): nearest sampling where
// it covers at least one device pixel per image pixel, the peak reduction on
// each axis where it covers fewer.
void drawScopeImage(QPainter& painter, const QRectF& target, const QImage& image);

} // namespace qrw
