#include "scope_image_draw.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QRW_PEAK_SSE2 1
#endif

namespace qrw {

namespace {

constexpr int bytesPerPixel = 4;

using Span = PeakSpan;

// The source span [first, last) that output index i of `out` covers out of `in`.
Span spanOf(int i, int in, int out)
{
    const int first = static_cast<int>(static_cast<long long>(i) * in / out);
    const int last = static_cast<int>((static_cast<long long>(i + 1) * in + out - 1) / out);
    return {first, std::max(first + 1, std::min(last, in))};
}

std::vector<Span> evenSpans(int in, int out)
{
    std::vector<Span> spans;
    spans.reserve(static_cast<std::size_t>(out));
    for (int i = 0; i < out; ++i) {
        spans.push_back(spanOf(i, in, out));
    }
    return spans;
}

bool isFourByte(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return true;
    default:
        return false;
    }
}

// The 32-bit image to reduce with its size and row bytes.
struct Reduction {
    QImage source;
    int inWidth = 0;
    int inHeight = 0;
    std::size_t rowBytes = 0;
};

Reduction prepare(const QImage& image)
{
    Reduction r;
    r.source = isFourByte(image.format()) ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    r.inWidth = r.source.width();
    r.inHeight = r.source.height();
    r.rowBytes = static_cast<std::size_t>(r.inWidth) * bytesPerPixel;
    return r;
}

// Whether each span lies inside [0, in) and holds a pixel.
bool validSpans(const std::vector<Span>& spans, int in)
{
    return std::all_of(spans.begin(), spans.end(),
                       [in](const Span& s) { return s.first >= 0 && s.first < s.last && s.last <= in; });
}

// out[b] = max(out[b], in[b]) for `count` bytes.
void maxBytes(uchar* __restrict out, const uchar* __restrict in, std::size_t count)
{
    std::size_t b = 0;
#ifdef QRW_PEAK_SSE2
    for (; b + 16 <= count; b += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + b));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b), _mm_max_epu8(a, c));
    }
#endif
    for (; b < count; ++b) {
        out[b] = std::max(out[b], in[b]);
    }
}

// The per-channel maximum of the `count` pixels from `in`.
std::uint32_t maxPixel(const uchar* in, int count)
{
#ifdef QRW_PEAK_SSE2
    std::int32_t first;
    std::memcpy(&first, in, bytesPerPixel);
    __m128i peak = _mm_cvtsi32_si128(first);
    for (int c = 1; c < count; ++c) {
        std::int32_t next;
        std::memcpy(&next, in + static_cast<std::size_t>(c) * bytesPerPixel, bytesPerPixel);
        peak = _mm_max_epu8(peak, _mm_cvtsi32_si128(next));
    }
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(peak));
#else
    uchar peak[bytesPerPixel];
    std::memcpy(peak, in, bytesPerPixel);
    for (int c = 1; c < count; ++c) {
        maxBytes(peak, in + static_cast<std::size_t>(c) * bytesPerPixel, bytesPerPixel);
    }
    std::uint32_t word;
    std::memcpy(&word, peak, bytesPerPixel);
    return word;
#endif
}

// The device pixels an image axis of `count` pixels fills from `start` over
// `extent`: shrunk, from the one holding the first pixel's centre to the one
// holding the last's, so none at an edge repeats a pixel its neighbour has;
// enlarged, every device pixel it touches.
struct DeviceRange {
    int first = 0;
    int pixels = 1;
    double scale = 1.0;
};

DeviceRange deviceRange(int count, double start, double extent)
{
    const double scale = extent / count;
    if (extent < count) {
        const int first = static_cast<int>(std::floor(start + 0.5 * scale));
        const int last = static_cast<int>(std::floor(start + (count - 0.5) * scale));
        return {first, last - first + 1, scale};
    }
    const int first = static_cast<int>(std::floor(start));
    return {first, std::max(1, static_cast<int>(std::ceil(start + extent)) - first), scale};
}

} // namespace

QImage peakReduce(const QImage& image, const std::vector<PeakSpan>& rows, const std::vector<PeakSpan>& columns)
{
    if (image.isNull() || rows.empty() || columns.empty()) {
        return {};
    }
    const Reduction r = prepare(image);
    if (!validSpans(rows, r.inHeight) || !validSpans(columns, r.inWidth)) {
        return {};
    }
    const QImage& source = r.source;
    const int outWidth = static_cast<int>(columns.size());
    const int outHeight = static_cast<int>(rows.size());
    bool sameWidth = outWidth == r.inWidth;
    for (int x = 0; x < outWidth && sameWidth; ++x) {
        sameWidth = columns[static_cast<std::size_t>(x)] == Span{x, x + 1};
    }
    // One row reduced vertically at a time, then across.
    std::vector<uchar> row(sameWidth ? 0 : r.rowBytes);
    QImage result(outWidth, outHeight, source.format());
    for (int y = 0; y < outHeight; ++y) {
        const Span span = rows[static_cast<std::size_t>(y)];
        uchar* peak = sameWidth ? result.scanLine(y) : row.data();
        std::memcpy(peak, source.constScanLine(span.first), r.rowBytes);
        for (int s = span.first + 1; s < span.last; ++s) {
            maxBytes(peak, source.constScanLine(s), r.rowBytes);
        }
        if (sameWidth) {
            continue;
        }
        auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
        for (int x = 0; x < outWidth; ++x) {
            const Span c = columns[static_cast<std::size_t>(x)];
            const std::uint32_t pixel =
                maxPixel(peak + static_cast<std::size_t>(c.first) * bytesPerPixel, c.last - c.first);
            std::memcpy(out + x, &pixel, sizeof pixel);
        }
    }
    return result;
}

QImage peakReduceReference(const QImage& image, const std::vector<PeakSpan>& rowSpans,
                           const std::vector<PeakSpan>& columnSpans)
{
    if (image.isNull() || rowSpans.empty() || columnSpans.empty()) {
        return {};
    }
    const Reduction r = prepare(image);
    if (!validSpans(rowSpans, r.inHeight) || !validSpans(columnSpans, r.inWidth)) {
        return {};
    }
    const QImage& source = r.source;
    const int outWidth = static_cast<int>(columnSpans.size());
    const int outHeight = static_cast<int>(rowSpans.size());
    QImage result(outWidth, outHeight, source.format());
    for (int y = 0; y < outHeight; ++y) {
        const Span rows = rowSpans[static_cast<std::size_t>(y)];
        uchar* out = result.scanLine(y);
        for (int x = 0; x < outWidth; ++x) {
            const Span columns = columnSpans[static_cast<std::size_t>(x)];
            uchar* pixel = out + static_cast<std::size_t>(x) * bytesPerPixel;
            std::memset(pixel, 0, bytesPerPixel);
            for (int sy = rows.first; sy < rows.last; ++sy) {
                const uchar* in = source.constScanLine(sy);
                for (int sx = columns.first; sx < columns.last; ++sx) {
                    for (int b = 0; b < bytesPerPixel; ++b) {
                        pixel[b] = std::max(pixel[b], in[static_cast<std::size_t>(sx) * bytesPerPixel + b]);
                    }
                }
            }
        }
    }
    return result;
}

QImage peakDownscale(const QImage& image, QSize size)
{
    if (image.isNull() || size.isEmpty()) {
        return {};
    }
    return peakReduce(image, evenSpans(image.height(), std::min(size.height(), image.height())),
                      evenSpans(image.width(), std::min(size.width(), image.width())));
}

QImage peakDownscaleReference(const QImage& image, QSize size)
{
    if (image.isNull() || size.isEmpty()) {
        return {};
    }
    return peakReduceReference(image, evenSpans(image.height(), std::min(size.height(), image.height())),
                               evenSpans(image.width(), std::min(size.width(), image.width())));
}

std::vector<PeakSpan> devicePixelSpans(int count, double start, double scale, int first, int pixels)
{
    std::vector<PeakSpan> spans;
    if (count <= 0 || pixels <= 0 || !(scale > 0.0)) {
        return spans;
    }
    spans.reserve(static_cast<std::size_t>(pixels));
    // The device pixel that holds source pixel i's centre.
    const auto deviceOf = [&](int i) { return static_cast<int>(std::floor(start + (i + 0.5) * scale)); };
    int i = 0;
    for (int d = first; d < first + pixels; ++d) {
        while (i < count && deviceOf(i) < d) {
            ++i;
        }
        int last = i;
        while (last < count && deviceOf(last) == d) {
            ++last;
        }
        if (last > i) {
            spans.push_back({i, last});
            continue;
        }
        // No centre here (the image is drawn larger): the pixel under the device pixel's centre.
        const int under = static_cast<int>(std::floor((d + 0.5 - start) / scale));
        const int clamped = std::clamp(under, 0, count - 1);
        spans.push_back({clamped, clamped + 1});
    }
    return spans;
}

void drawScopeImage(QPainter& painter, const QRectF& target, const QImage& image)
{
    if (image.isNull() || target.isEmpty()) {
        return;
    }
    const QRectF device = painter.deviceTransform().mapRect(target);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const auto whole = [](double v) { return v == std::floor(v); };
    if (whole(device.left()) && whole(device.top()) && whole(device.width() / image.width())
        && whole(device.height() / image.height()) && device.width() >= image.width()
        && device.height() >= image.height()) {
        painter.drawImage(target, image);
        painter.restore();
        return;
    }
    // Mapped onto the device pixels, each source row and column shrunk into
    // the one device pixel that holds its centre, or enlarged over those
    // whose centres it holds: a graticule line drawn through a row's middle
    // lands in a device row of that row, and no edge row is lost between
    // device pixels.
    const DeviceRange rows = deviceRange(image.height(), device.top(), device.height());
    const DeviceRange columns = deviceRange(image.width(), device.left(), device.width());
    const QImage reduced =
        peakReduce(image, devicePixelSpans(image.height(), device.top(), rows.scale, rows.first, rows.pixels),
                   devicePixelSpans(image.width(), device.left(), columns.scale, columns.first, columns.pixels));
    const int left = columns.first;
    const int top = rows.first;
    // Drawn in device pixels, under whatever scale the device adds (its
    // pixel ratio); the clip, kept in device coordinates, stays the caller's.
    painter.setWorldTransform(QTransform());
    painter.setWorldTransform(painter.deviceTransform().inverted());
    painter.drawImage(QPointF(left, top), reduced);
    painter.restore();
}

} // namespace qrw
