#include "qrw_host/texture_view.h"

#include <QImage>
#include <QPainter>

#include "qrw_host/host.h"
#include "qrw_host/smooth_scale.h"

#include <QPaintEngine>
#include <QTransform>

namespace qrw::host {

TextureView::TextureView(Host& host, std::int64_t textureId, FilterQuality quality, QWidget* parent)
    : QWidget(parent), m_host(&host), m_textureId(textureId), m_quality(quality)
{
    connect(&host, &Host::textureFrameUpdated, this, [this](qint64 updated) {
        if (updated == m_textureId)
            update();
    });
}

void TextureView::setTextureId(std::int64_t textureId)
{
    if (textureId == m_textureId)
        return;
    m_textureId = textureId;
    updateGeometry();
    update();
}

void TextureView::setFilterQuality(FilterQuality quality)
{
    if (quality == m_quality)
        return;
    m_quality = quality;
    update();
}

QSize TextureView::sizeHint() const
{
    const auto image = m_host ? m_host->textureImage(m_textureId) : nullptr;
    if (!image)
        return QSize(0, 0);
    return QSize(static_cast<int>(image->width), static_cast<int>(image->height));
}

namespace {

// Draws the smooth reduction of `frame` into `target` from the image's own
// reduced copy, made on the first repaint of a frame, as an unscaled copy of
// device pixels; false where the painter's own drawing is needed.
bool drawReduced(QPainter& painter, const QRectF& target, const TextureImage& image, const QImage& frame)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) {
        return false;
    }
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
        return false;
    }
    const QRectF device = toDevice.mapRect(target);
    if (!smoothScaleApplies(frame, device)) {
        return false;
    }
    const QRect covered = coveredPixels(device);
    if (image.place) {
        image.place->set(device);
    }
    if (!image.reduced.made || image.reduced.device != device) {
        smoothScale(frame, device, covered, image.reduced.pixels);
        image.reduced.device = device;
        image.reduced.made = true;
    }
    // World coordinates whose device position is the covered corner, unscaled.
    const QTransform worldToDevice = painter.worldTransform().inverted() * toDevice;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setWorldTransform(QTransform::fromTranslate(covered.left(), covered.top()) * worldToDevice.inverted());
    painter.drawImage(QPointF(0, 0), image.reduced.pixels);
    return true;
}

} // namespace

void TextureView::paint(QPainter& painter, const QRectF& target, const TextureImage* image, FilterQuality quality)
{
    if (!image)
        return;
    // Wraps the pixels without a copy; the caller keeps the image alive.
    const QImage frame = image->image();
    if (frame.isNull())
        return;
    painter.save();
    if (quality != FilterQuality::low || !drawReduced(painter, target, *image, frame)) {
        // Drawn another way now: the copies need not reduce the next frames.
        if (image->place) {
            image->place->set(QRectF());
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, quality == FilterQuality::low);
        painter.drawImage(target, frame);
    }
    painter.restore();
}

void TextureView::paint(QPainter& painter, const QRectF& target, const Host& host, std::int64_t textureId,
                        FilterQuality quality)
{
    const auto image = host.textureImage(textureId);
    paint(painter, target, image.get(), quality);
}

void TextureView::paintEvent(QPaintEvent*)
{
    if (!m_host)
        return;
    QPainter painter(this);
    paint(painter, QRectF(rect()), *m_host, m_textureId, m_quality);
}

} // namespace qrw::host
