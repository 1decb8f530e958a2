#include "scope_image_draw.h"

#include <QPainter>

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

// The source span [first, last) that output index i of `out` covers out of `in`.
struct Span {
    int first;
    int last;
};

Span spanOf(int i, int in, int out)
{
    const int first = static_cast<int>(static_cast<long long>(i) * in / out);
    const int last = static_cast<int>((static_cast<long long>(i + 1) * in + out - 1) / out);
    return {first, std::max(first + 1, std::min(last, in))};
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

// The 32-bit image to reduce with its size and row bytes, and the reduced
// size (at most its own).
struct Reduction {
    QImage source;
    int inWidth = 0;
    int inHeight = 0;
    std::size_t rowBytes = 0;
    int outWidth = 0;
    int outHeight = 0;
};

Reduction prepare(const QImage& image, QSize size)
{
    Reduction r;
    r.source = isFourByte(image.format()) ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    r.inWidth = r.source.width();
    r.inHeight = r.source.height();
    r.rowBytes = static_cast<std::size_t>(r.inWidth) * bytesPerPixel;
    r.outWidth = std::min(size.width(), r.inWidth);
    r.outHeight = std::min(size.height(), r.inHeight);
    return r;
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

} // namespace

QImage peakDownscale(const QImage& image, QSize size)
{
    if (image.isNull() || size.isEmpty()) {
        return {};
    }
    const Reduction r = prepare(image, size);
    const QImage& source = r.source;
    const bool sameWidth = r.outWidth == r.inWidth;
    std::vector<Span> columns;
    columns.reserve(static_cast<std::size_t>(r.outWidth));
    for (int x = 0; x < r.outWidth; ++x) {
        columns.push_back(spanOf(x, r.inWidth, r.outWidth));
    }
    // One row reduced vertically at a time, then across.
    std::vector<uchar> row(sameWidth ? 0 : r.rowBytes);
    QImage result(r.outWidth, r.outHeight, source.format());
    for (int y = 0; y < r.outHeight; ++y) {
        const Span span = spanOf(y, r.inHeight, r.outHeight);
        uchar* peak = sameWidth ? result.scanLine(y) : row.data();
        std::memcpy(peak, source.constScanLine(span.first), r.rowBytes);
        for (int s = span.first + 1; s < span.last; ++s) {
            maxBytes(peak, source.constScanLine(s), r.rowBytes);
        }
        if (sameWidth) {
            continue;
        }
        auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
        for (int x = 0; x < r.outWidth; ++x) {
            const Span c = columns[static_cast<std::size_t>(x)];
            const std::uint32_t pixel =
                maxPixel(peak + static_cast<std::size_t>(c.first) * bytesPerPixel, c.last - c.first);
            std::memcpy(out + x, &pixel, sizeof pixel);
        }
    }
    return result;
}

QImage peakDownscaleReference(const QImage& image, QSize size)
{
    if (image.isNull() || size.isEmpty()) {
        return {};
    }
    const Reduction r = prepare(image, size);
    const QImage& source = r.source;
    const auto& [_, inWidth, inHeight, rowBytes, outWidth, outHeight] = r;

    QImage rows(inWidth, outHeight, source.format());
    for (int y = 0; y < outHeight; ++y) {
        const Span span = spanOf(y, inHeight, outHeight);
        uchar* out = rows.scanLine(y);
        std::memcpy(out, source.constScanLine(span.first), rowBytes);
        for (int r = span.first + 1; r < span.last; ++r) {
            const uchar* in = source.constScanLine(r);
            for (std::size_t b = 0; b < rowBytes; ++b) {
                out[b] = std::max(out[b], in[b]);
            }
        }
    }
    if (outWidth == inWidth) {
        return rows;
    }
    QImage result(outWidth, outHeight, source.format());
    for (int y = 0; y < outHeight; ++y) {
        const uchar* in = rows.constScanLine(y);
        uchar* out = result.scanLine(y);
        for (int x = 0; x < outWidth; ++x) {
            const Span span = spanOf(x, inWidth, outWidth);
            uchar* pixel = out + static_cast<std::size_t>(x) * bytesPerPixel;
            std::memcpy(pixel, in + static_cast<std::size_t>(span.first) * bytesPerPixel, bytesPerPixel);
            for (int c = span.first + 1; c < span.last; ++c) {
                const uchar* from = in + static_cast<std::size_t>(c) * bytesPerPixel;
                for (int b = 0; b < bytesPerPixel; ++b) {
                    pixel[b] = std::max(pixel[b], from[b]);
                }
            }
        }
    }
    return result;
}

void drawScopeImage(QPainter& painter, const QRectF& target, const QImage& image)
{
    if (image.isNull() || target.isEmpty()) {
        return;
    }
    const QRectF device = painter.deviceTransform().mapRect(target);
    // Rounded, the reduced image differs from the device size by under half
    // a pixel, so its nearest drawing neither drops nor doubles a row.
    const QSize covered(std::max(1, static_cast<int>(std::lround(device.width()))),
                        std::max(1, static_cast<int>(std::lround(device.height()))));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (covered.width() >= image.width() && covered.height() >= image.height()) {
        painter.drawImage(target, image);
    } else {
        painter.drawImage(target, peakDownscale(image, covered));
    }
    painter.restore();
}

} // namespace qrw
