#pragma once

#include "option_dropdown.h"
#include "state_holder.h"

#include <qrw_renderer_opencl.h>

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;

namespace qrw {

class AppSettingsNotifier;
class SettingsListRow;
class ShortcutTooltip;
class UIStateNotifier;
struct AppSettings;

// The scope colour spaces in the dropdown's order, with their labels.
inline const std::array<std::pair<qrw_rocl_colorspace_e, QString>, 4> colorSpaceLabels{{
    {qrw_rocl_colorspace_none, QStringLiteral("Auto")},
    {qrw_rocl_colorspace_bt601, QStringLiteral("BT.601")},
    {qrw_rocl_colorspace_bt709, QStringLiteral("BT.709")},
    {qrw_rocl_colorspace_bt2020, QStringLiteral("BT.2020")},
}};

// What the panel reaches outside the settings.
struct SettingsPanelHooks {
    std::function<void()> openGpuDialog;
    // The same steps as the root view's own opening of the overview.
    std::function<void()> openShortcutOverview;
    std::function<void(qrw_rocl_colorspace_e)> broadcastColorSpace;
    std::function<void(bool)> setLogFileOutput;
    // Run once, from the event loop after the panel was built; what it starts
    // lives as long as `owner`.
    std::function<void(QObject* owner)> start;
};

// The 250 px settings side panel: the way to the GPU dialog, the scopes'
// colour space, file logging and the way to the keyboard shortcut overview.
// Every change goes through the settings holder, so it is saved at once; the
// panel follows the settings as they change. It exists as long as the main
// screen, shown or not, and hosts the colormaps' start. UI thread.
class SettingsPanel : public QWidget {
public:
    static constexpr int kWidth = 250;

    SettingsPanel(AppSettingsNotifier& settings, UIStateNotifier& uiState, SettingsPanelHooks hooks,
                  QWidget* parent = nullptr);

    // The colour-space dropdown's handler; none counts as automatic.
    void onColorSpaceChanged(std::optional<qrw_rocl_colorspace_e> value);
    // The logging switch's handler; none flips the switch.
    void onEnableLoggingChanged(std::optional<bool> value);

    OptionDropdown<qrw_rocl_colorspace_e>& colorSpaceDropdown() { return *m_colorSpace; }
    QAbstractButton& loggingSwitch() { return *m_logging; }
    SettingsListRow& gpuRow() { return *m_gpuRow; }
    SettingsListRow& shortcutsRow() { return *m_shortcutsRow; }
    const ShortcutTooltip& gpuTooltip() const { return *m_gpuTooltip; }
    const ShortcutTooltip& shortcutsTooltip() const { return *m_shortcutsTooltip; }

private:
    void follow(const AppSettings& settings);

    AppSettingsNotifier& m_settings;
    SettingsPanelHooks m_hooks;
    OptionDropdown<qrw_rocl_colorspace_e>* m_colorSpace = nullptr;
    QAbstractButton* m_logging = nullptr;
    SettingsListRow* m_gpuRow = nullptr;
    SettingsListRow* m_shortcutsRow = nullptr;
    ShortcutTooltip* m_gpuTooltip = nullptr;
    ShortcutTooltip* m_shortcutsTooltip = nullptr;
    StateWatch m_settingsWatch;
};

} // namespace qrw
