#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

#include <vector>

class QPainter;

namespace qrw {

// Scope images are drawn pixel for pixel: nearest sampling keeps a trace
// crisp at 1:1 and above. Smaller than 1:1, nearest sampling skips whole rows
// and columns, and a one-row trace (a flat field) can vanish; bilinear
// sampling keeps it only as a dim smear near 0.5 and loses it below. So a
// smaller scope image is first reduced to the device pixels it covers, each
// keeping the brightest value of the source pixels under it: every source row
// and column lands in at least one output pixel, at its full brightness.

// The source pixels [first, last) that one output pixel keeps the peak of.
struct PeakSpan {
    int first = 0;
    int last = 0;
    bool operator==(const PeakSpan&) const = default;
};

// `image` reduced to one output row per row span and one column per column
// span (each inside the image and not empty; else a null image).
QImage peakReduce(const QImage& image, const std::vector<PeakSpan>& rows, const std::vector<PeakSpan>& columns);
// The same a byte at a time, kept to check the fast one against.
QImage peakReduceReference(const QImage& image, const std::vector<PeakSpan>& rows,
                           const std::vector<PeakSpan>& columns);

// The spans of device pixels first .. first + pixels - 1 along one axis of
// `count` source pixels drawn from device coordinate `start` at `scale`
// device pixels each: every source pixel in the device pixel that holds its
// centre; a device pixel that holds no centre (the image drawn larger) takes
// the source pixel under its own centre.
std::vector<PeakSpan> devicePixelSpans(int count, double start, double scale, int first, int pixels);

// `image` reduced to `size` (at most its own size on each axis), each output
// pixel the per-channel maximum of the source pixels it covers. 32-bit
// images keep their format; others are converted to ARGB32 premultiplied.
QImage peakDownscale(const QImage& image, QSize size);
// The same reduction a byte at a time, kept to check the fast one against.
QImage peakDownscaleReference(const QImage& image, QSize size);

// Draws `image` into `target` (painter coordinates): as it is where each
// image pixel covers whole device pixels; else mapped onto the device pixels
// by devicePixelSpans, the peak of the pixels each one holds.
void drawScopeImage(QPainter& painter, const QRectF& target, const QImage& image);

} // namespace qrw
