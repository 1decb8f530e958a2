#pragma once

#include "scope_set_sender.h"
#include "state_holder.h"

#include <QWidget>

namespace qrw {

class WaveformTile;

// One of the main screen's three waveform slots: the tile of the kind that
// the settings' layout names for the slot, following every change of it.
// UI thread.
class WaveformSlot : public QWidget {
public:
    // Raises ArgumentError for a slot outside 0 to 2. Without a sender a new
    // set of kinds goes to the application's NDI service.
    explicit WaveformSlot(int slot, QWidget* parent = nullptr, ScopeSetSender send = {});

    int slot() const { return m_slot; }
    WaveformTile& tile() const { return *m_tile; }

private:
    int m_slot;
    WaveformTile* m_tile = nullptr;
    StateWatch m_watch;
};

} // namespace qrw
