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
// repaints without being rebuilt. Each new image is converted once to the
// painter's native premultiplied format, which it draws and scales on its
// fast path: drawn as it comes, every repaint would convert it again, in
// parallel tasks whose start costs more than the drawing. UI thread; the host
// may go first.
class WaveformTexture {
public:
    WaveformTexture(host::Host& host, TextureSlotNotifier& slot, std::function<void()> changed);
    WaveformTexture(const WaveformTexture&) = delete;
    WaveformTexture& operator=(const WaveformTexture&) = delete;
    ~WaveformTexture();

    std::int64_t textureId() const { return m_slot.textureId; }
    // The frame size, as the slot reports it.
    QSize size() const { return {m_slot.width, m_slot.height}; }

    void paint(QPainter& painter, QPointF origin) const;
    // Whether the current image, drawn at `origin`, hides all of `rect`.
    bool hides(const QRectF& rect, QPointF origin) const;

    // `image` as premultiplied ARGB32 (RGB32 when every pixel is opaque),
    // converted on this thread; `opaque` tells whether every pixel is.
    static QImage premultiplied(const host::TextureImage& image, bool* opaque = nullptr);

private:
    // The host's current image, converted; null before the first one.
    const QImage* current() const;

    QPointer<host::Host> m_host;
    TextureSlot m_slot;
    std::function<void()> m_changed;
    QMetaObject::Connection m_frames;
    StateWatch m_watch;
    mutable std::shared_ptr<const host::TextureImage> m_shown;
    mutable QImage m_converted;
    mutable bool m_opaque = false;
};

} // namespace qrw
