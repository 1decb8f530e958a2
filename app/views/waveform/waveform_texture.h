#pragma once

#include "state_holder.h"
#include "texture_slot.h"

#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QSize>

#include <QImage>

#include <functional>
#include <memory>

class QPainter;

namespace qrw::host {
class Host;
struct TextureImage;
} // namespace qrw::host

namespace qrw {

// One texture slot drawn on a waveform canvas at its frame size (nothing
// before the first frame). Calls `changed` when the host has copied a new
// image of the slot's texture or the slot's size changes, so the canvas
// repaints without being rebuilt. The host's images are already in the
// painter's native premultiplied format, so they are drawn as they are.
// A live layer is drawn dimmed while the signal state says its frame is old.
// UI thread; the host may go first.
class WaveformTexture {
public:
    enum class Layer { live, still };

    WaveformTexture(host::Host& host, TextureSlotNotifier& slot, Layer layer, std::function<void()> changed);
    WaveformTexture(const WaveformTexture&) = delete;
    WaveformTexture& operator=(const WaveformTexture&) = delete;
    ~WaveformTexture();

    std::int64_t textureId() const { return m_slot.textureId; }
    // The frame size, as the slot reports it.
    QSize size() const { return {m_slot.width, m_slot.height}; }

    void paint(QPainter& painter, QPointF origin) const;
    // Whether the current image, drawn at `origin`, hides all of `rect`.
    bool hides(const QRectF& rect, QPointF origin) const;

private:
    // The host's current image; null before the first one.
    std::shared_ptr<const host::TextureImage> current() const;

    QPointer<host::Host> m_host;
    TextureSlot m_slot;
    Layer m_layer;
    std::function<void()> m_changed;
    QMetaObject::Connection m_frames;
    StateWatch m_watch;
    StateWatch m_signalWatch;
};

} // namespace qrw
