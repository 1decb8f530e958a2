#pragma once

#include "option_dropdown.h"
#include "state_holder.h"

#include <QWidget>

#include <array>
#include <optional>

class QAbstractButton;
class QLineEdit;

namespace qrw {

class AppSettingsNotifier;
class UIStateNotifier;
struct AppSettings;

// The 350 px colour-filter side panel: the filter's switch, the presets and
// the 20 matrix values as fields. Typed values are checked as they are typed
// and stored when Enter, Tab or Shift+Tab moves on; every settings change
// shows the stored values again. The picture applies the filter, never the
// scopes. UI thread.
class ColorFilterMenu : public QWidget {
public:
    static constexpr int kWidth = 350;
    inline static const QString kCustomHint = QStringLiteral("Custom Filter");
    // Each preset name is centred in a box this wide and cut with an ellipsis.
    static constexpr int kPresetBoxWidth = 150;

    ColorFilterMenu(AppSettingsNotifier& settings, UIStateNotifier& uiState, QWidget* parent = nullptr);

    QLineEdit& field(int index) { return *m_fields.at(static_cast<std::size_t>(index)); }
    QAbstractButton& enableSwitch() { return *m_enable; }
    OptionDropdown<int>& presets() { return *m_presets; }
    const std::optional<int>& selectedPreset() const { return m_selectedPreset; }

    // Stores a preset's matrix; the switch stays as it is.
    void choosePreset(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edited(int index, const QString& text);
    void commit(int index, int step, std::optional<double> value);
    void follow(const AppSettings& settings);

    AppSettingsNotifier& m_settings;
    QAbstractButton* m_enable = nullptr;
    OptionDropdown<int>* m_presets = nullptr;
    std::array<QLineEdit*, 20> m_fields{};
    // The last accepted text of each field, for a rejected edit to go back to.
    std::array<QString, 20> m_accepted{};
    std::optional<int> m_selectedPreset;
    StateWatch m_settingsWatch;
};

} // namespace qrw
