#include "waveform_texture.h"

#include "scope_image_draw.h"

#include <qrw_host/host.h>

#include <QImage>

namespace qrw {

WaveformTexture::WaveformTexture(host::Host& host, TextureSlotNotifier& slot, std::function<void()> changed)
    : m_host(&host), m_slot(slot.read()), m_changed(std::move(changed))
{
    m_frames = QObject::connect(&host, &host::Host::textureFrameUpdated, [this](qint64 updated) {
        if (updated == m_slot.textureId) {
            m_changed();
        }
    });
    // A new buffer alone changes nothing on screen: its pixels are drawn once
    // the raster thread has copied them, which the frame signal reports.
    m_watch = slot.watch([this](const TextureSlot& value) {
        const bool moved = value.textureId != m_slot.textureId || value.width != m_slot.width
                           || value.height != m_slot.height;
        m_slot = value;
        if (moved) {
            m_changed();
        }
    });
}

WaveformTexture::~WaveformTexture()
{
    QObject::disconnect(m_frames);
}

const QImage* WaveformTexture::current() const
{
    if (!m_host) {
        return nullptr;
    }
    auto image = m_host->textureImage(m_slot.textureId);
    if (!image || image->width == 0 || image->height == 0) {
        return nullptr;
    }
    if (image != m_shown) {
        m_converted = premultiplied(*image, &m_opaque);
        m_shown = std::move(image);
    }
    return m_converted.isNull() ? nullptr : &m_converted;
}

void WaveformTexture::paint(QPainter& painter, QPointF origin) const
{
    if (const QImage* image = current()) {
        drawScopeImage(painter, QRectF(origin, QSizeF(size())), *image);
    }
}

bool WaveformTexture::hides(const QRectF& rect, QPointF origin) const
{
    return current() != nullptr && m_opaque && QRectF(origin, QSizeF(size())).contains(rect);
}

QImage WaveformTexture::premultiplied(const host::TextureImage& image, bool* opaque)
{
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    if (image.pixels.size() < image.width * image.height * 4) {
        return {}; // a short buffer is drawn as nothing rather than read past its end
    }
    const auto times = [](unsigned value, unsigned alpha) { return static_cast<int>((value * alpha + 127) / 255); };
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    unsigned alphas = 255;
    const std::uint8_t* in = image.pixels.data();
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x, in += 4) {
            const unsigned a = in[3];
            alphas &= a;
            if (a == 255) {
                out[x] = qRgb(in[0], in[1], in[2]);
            } else {
                out[x] = qRgba(times(in[0], a), times(in[1], a), times(in[2], a), static_cast<int>(a));
            }
        }
    }
    if (opaque != nullptr) {
        *opaque = alphas == 255;
    }
    // Marked opaque, the image is copied rather than blended.
    if (alphas == 255) {
        result.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return result;
}

} // namespace qrw
