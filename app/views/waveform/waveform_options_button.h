#pragma once

#include "app_settings.h"
#include "options_button.h"
#include "options_popup.h"
#include "scope_kinds.h"
#include "state_holder.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace qrw {

class OptionSwitch;

// The options of one waveform kind: "Labels", "Lines" and the "%" / "8Bit"
// scale. Every change goes straight to the settings, which the popup
// watches, so it always shows what is stored. UI thread.
class WaveformOptionsPopup : public OptionsPopup {
public:
    static constexpr int popupWidth = 150;

    WaveformOptionsPopup(ScopeTypes kind, QWidget* parent);

    ScopeTypes kind() const { return m_kind; }
    OptionSwitch& labelsSwitch() { return *m_labels; }
    OptionSwitch& linesSwitch() { return *m_lines; }
    QPushButton& percentButton() { return *m_percent; }
    QPushButton& bitsButton() { return *m_bits; }

private:
    void showOptions(const AppSettings& settings);

    ScopeTypes m_kind;
    OptionSwitch* m_labels;
    OptionSwitch* m_lines;
    QPushButton* m_percent;
    QPushButton* m_bits;
    StateWatch m_watch;
};

// The icon button at the right end of a slot header; opens the options of
// the kind the slot shows, anchored so that the popup's top-right corner
// meets the button's bottom-left corner. UI thread.
class WaveformOptionsButton : public OptionsButton<WaveformOptionsPopup> {
public:
    static constexpr int buttonSize = 30;
    static constexpr int iconSize = 20;

    explicit WaveformOptionsButton(ScopeTypes kind, QWidget* parent = nullptr);

    ScopeTypes kind() const { return m_kind; }
    void setKind(ScopeTypes kind) { m_kind = kind; }

protected:
    WaveformOptionsPopup* makePopup() override;

private:
    ScopeTypes m_kind;
};

} // namespace qrw
