/*
 * Sizes itself and a child texture widget to a slot's frame, once on construction and again
 * whenever the slot's notifier reports a change.
 */
#include "texture_slot_view.h"

#include <qrw_host/texture_view.h>

namespace qrw {

TextureSlotView::TextureSlotView(host::Host& host, TextureSlotNotifier& slot, host::FilterQuality quality,
                                 QWidget* parent)
    : QWidget(parent), m_texture(new host::TextureView(host, slot.read().textureId, quality, this))
{
    show(slot.read());
    m_watch = slot.watch([this](const TextureSlot& value) { show(value); });
}

// Within this class the name hides QWidget::show(), which stays reachable through a QWidget
// pointer.
void TextureSlotView::show(const TextureSlot& value)
{
    m_texture->setTextureId(value.textureId);
    setFixedSize(value.width, value.height);
    m_texture->setGeometry(0, 0, value.width, value.height);
}

} // namespace qrw
