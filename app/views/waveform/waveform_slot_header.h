#pragma once

#include "option_dropdown.h"
#include "scope_kinds.h"
#include "scope_set_sender.h"
#include "state_holder.h"

#include <QWidget>

#include <optional>

namespace qrw {

class WaveformOptionsButton;

// The header of a waveform slot: the kind dropdown in the middle and the
// options button at the right end. Picking a kind stores it in the layout
// (which saves the file) and only then sends the new set of kinds to the
// video worker. UI thread.
class WaveformSlotHeader : public QWidget {
public:
    static constexpr int height = 30;
    static constexpr int itemTextSize = 15;

    // Raises ArgumentError for a slot outside 0 to 2. Without a sender the
    // set goes to the application's NDI service.
    explicit WaveformSlotHeader(int slot, QWidget* parent = nullptr, ScopeSetSender send = {});

    int slot() const { return m_slot; }
    // What a pick in the dropdown does; none counts as luma.
    void pick(std::optional<ScopeTypes> kind);
    // Sizes the row, its text and its button to a tile drawn at `tileScale`;
    // in a small tile they stay at the theme's least text size.
    void setScale(double tileScale);
    // The scale the header is drawn at.
    double scale() const { return m_scale; }
    // The row's height in a tile drawn at `tileScale`.
    static int heightAt(double tileScale);

    OptionDropdown<ScopeTypes>& dropdown() { return *m_dropdown; }
    WaveformOptionsButton& optionsButton() { return *m_options; }

private:
    void showKind(ScopeTypes kind);
    void restyle();

    int m_slot;
    ScopeSetSender m_send;
    double m_scale = 1.0;
    // The shared dropdown's own style sheet, before the header restyles it.
    QString m_baseSheet;
    OptionDropdown<ScopeTypes>* m_dropdown;
    WaveformOptionsButton* m_options;
    StateWatch m_watch;
};

} // namespace qrw
