#include "qrw_host/texture_view.h"

#include <QImage>
#include <QPainter>

#include "qrw_host/host.h"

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

void TextureView::paint(QPainter& painter, const QRectF& target, const TextureImage* image, FilterQuality quality)
{
    if (!image)
        return;
    // Wraps the pixels without a copy; the caller keeps the image alive.
    const QImage frame = image->image();
    if (frame.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, quality == FilterQuality::low);
    painter.drawImage(target, frame);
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
