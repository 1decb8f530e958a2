#pragma once

#include "texture_slot.h"

#include <qrw_host/filter_quality.h>

#include <QWidget>

namespace qrw::host {
class Host;
class TextureView;
} // namespace qrw::host

namespace qrw {

// Shows one texture slot at exactly its frame size (0 x 0 before the first
// frame), resizing with every change of the slot. UI thread only.
class TextureSlotView : public QWidget {
public:
    TextureSlotView(host::Host& host, TextureSlotNotifier& slot, host::FilterQuality quality, QWidget* parent);

private:
    void show(const TextureSlot& value);

    host::TextureView* m_texture;
    StateWatch m_watch;
};

} // namespace qrw
