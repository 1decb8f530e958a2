#include "waveform_slot.h"

#include "app_settings_notifier.h"
#include "waveform_kind.h"
#include "waveform_tile.h"

#include <QVBoxLayout>

namespace qrw {

WaveformSlot::WaveformSlot(int slot, QWidget* parent, ScopeSetSender send) : QWidget(parent), m_slot(slot)
{
    checkWaveformSlot(slot);
    setObjectName(QStringLiteral("waveformSlot%1").arg(slot));
    AppSettingsNotifier& settings = AppSettingsNotifier::instance();
    // Watching before the tile does: on a change of kind the tile gets its
    // new texture slots before it rebuilds for the settings.
    m_watch = settings.watch([this](const AppSettings& next) {
        m_tile->setTextureSlots(waveformTextureSlots(waveformKindOfSlot(next, m_slot)));
    });
    m_tile =
        new WaveformTile(waveformTextureSlots(waveformKindOfSlot(settings.state(), slot)), slot, this, std::move(send));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tile);
}

} // namespace qrw
