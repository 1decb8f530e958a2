#pragma once

#include "app_settings.h"
#include "options_button.h"
#include "options_popup.h"
#include "state_holder.h"

#include <QWidget>

namespace qrw {

class OptionSwitch;
class VectorscopeScaleSlider;

// The vectorscope's options: the "Colored Boxes" switch and the "Scale"
// slider. Every change goes straight to the settings, which the popup
// watches, so it always shows what is stored. UI thread.
class VectorscopeOptionsPopup : public OptionsPopup {
public:
    static constexpr int popupWidth = 255;

    explicit VectorscopeOptionsPopup(QWidget* parent);

    OptionSwitch& coloredBoxesSwitch() { return *m_colored; }
    VectorscopeScaleSlider& scaleSlider() { return *m_scale; }

    // "Scale 1.5"
    static QString scaleLabel(double value);

private:
    void showOptions(const AppSettings& settings);

    OptionSwitch* m_colored;
    VectorscopeScaleSlider* m_scale;
    StateWatch m_watch;
};

// The options button at the right end of the square scope's header while it
// shows the vectorscope; the popup's top-right corner meets the button's
// bottom-left corner. UI thread.
class VectorscopeOptionsButton : public OptionsButton<VectorscopeOptionsPopup> {
public:
    static constexpr int buttonSize = 30;
    static constexpr int iconSize = 25;

    explicit VectorscopeOptionsButton(QWidget* parent = nullptr);

protected:
    VectorscopeOptionsPopup* makePopup() override;
};

} // namespace qrw
