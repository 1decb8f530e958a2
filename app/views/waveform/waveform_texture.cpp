/*
 * Follows one texture slot and paints the host's current image of it. New frames of the slot's
 * texture, a new texture id or size and, for a live layer, a change of the signal state each call
 * the callback. Painting looks the image up again every time through current(), so no image is
 * kept between paints.
 */
#include "waveform_texture.h"

#include "scope_image_draw.h"
#include "signal_watch.h"
#include "stale_mark.h"

#include <qrw_host/host.h>

#include <QImage>

namespace qrw {

WaveformTexture::WaveformTexture(host::Host& host, TextureSlotNotifier& slot, Layer layer,
                                 std::function<void()> changed)
    : m_host(&host), m_slot(slot.read()), m_layer(layer), m_changed(std::move(changed))
{
    m_frames = QObject::connect(&host, &host::Host::textureFrameUpdated, [this](qint64 updated) {
        if (updated == m_slot.textureId) {
            m_changed();
        }
    });
    // A new buffer alone changes nothing on screen: its pixels are drawn once
    // the raster thread has copied them, which the frame signal reports.
    m_watch = slot.watch([this](const TextureSlot& value) {
        const bool moved =
            value.textureId != m_slot.textureId || value.width != m_slot.width || value.height != m_slot.height;
        // Stored even when nothing moved, and before the callback, so that whoever it wakes reads
        // the new id and size.
        m_slot = value;
        if (moved) {
            m_changed();
        }
    });
    if (m_layer == Layer::live) {
        m_signalWatch = signalStateProvider().watch([this](const SignalState&) { m_changed(); });
    }
}

WaveformTexture::~WaveformTexture()
{
    // The lambda captures this but was connected without a context object, so Qt would not drop
    // the connection when this object goes.
    QObject::disconnect(m_frames);
}

std::shared_ptr<const host::TextureImage> WaveformTexture::current() const
{
    // The QPointer turns null when the host is destroyed; from then on nothing is painted.
    auto image = m_host ? m_host->textureImage(m_slot.textureId) : nullptr;
    if (!image || image->width == 0 || image->height == 0) {
        return nullptr;
    }
    return image;
}

void WaveformTexture::paint(QPainter& painter, QPointF origin) const
{
    if (const auto image = current()) {
        const QRectF target(origin, QSizeF(size()));
        drawScopeImage(painter, target, image->image());
        if (m_layer == Layer::live && signalStateProvider().read() != SignalState::live) {
            dimStaleImage(painter, target);
        }
    }
}

bool WaveformTexture::hides(const QRectF& rect, QPointF origin) const
{
    const auto image = current();
    // With no image, or one that is not opaque, nothing counts as hidden.
    return image != nullptr && image->opaque && QRectF(origin, QSizeF(size())).contains(rect);
}

} // namespace qrw
