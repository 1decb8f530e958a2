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

// Draws the smooth reduction of the image into `target` as an unscaled copy
// of device pixels: the reduction the copy made for this place, or one made
// here from the whole frame. False where the painter's own drawing is
// needed, or where the whole frame is needed and the copy kept none.
bool drawReduced(QPainter& painter, const QRectF& target, const TextureImage& image, const QImage& frame)
{
    // Drawn another way: the copies keep the whole frame and reduce nothing.
    const auto notReduced = [&image] {
        if (image.place) {
            image.place->set(QRectF());
        }
        return false;
    };
    const QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) {
        return notReduced();
    }
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
        return notReduced();
    }
    const QRectF device = toDevice.mapRect(target);
    const QSize size(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!smoothScaleApplies(size, device)) {
        return notReduced();
    }
    const QRect covered = coveredPixels(device);
    const bool fromCopy = image.reduced.made && image.reduced.byCopy && image.reduced.device == device;
    if (image.place) {
        image.place->set(device, fromCopy);
    }
    if (!image.reduced.made || image.reduced.device != device) {
        if (frame.isNull()) {
            return false;
        }
        smoothScale(frame, device, covered, image.reduced.pixels);
        image.reduced.device = device;
        image.reduced.made = true;
        image.reduced.byCopy = false;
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
    if (!image || image->width == 0 || image->height == 0)
        return;
    // Wraps the pixels without a copy; the caller keeps the image alive.
    const QImage frame = image->image();
    painter.save();
    if (quality != FilterQuality::low && image->place) {
        image->place->set(QRectF());
    }
    const bool reduced = quality == FilterQuality::low && drawReduced(painter, target, *image, frame);
    if (!reduced && !frame.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, quality == FilterQuality::low);
        painter.drawImage(target, frame);
    } else if (!reduced) {
        // The copy kept only its reduction for another place (the view was
        // resized, say): that stands in, stretched, until the copy asked for
        // here brings the whole frame.
        if (image->place) {
            image->place->requestRecopy();
        }
        if (image->reduced.made) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(target, image->reduced.pixels);
        }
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
