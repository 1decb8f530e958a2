#include "scope_image_draw.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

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

} // namespace

QImage peakDownscale(const QImage& image, QSize size)
{
    if (image.isNull() || size.isEmpty()) {
        return {};
    }
    const QImage source =
        isFourByte(image.format()) ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int inWidth = source.width();
    const int inHeight = source.height();
    const int outWidth = std::min(size.width(), inWidth);
    const int outHeight = std::min(size.height(), inHeight);
    const auto rowBytes = static_cast<std::size_t>(inWidth) * bytesPerPixel;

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
