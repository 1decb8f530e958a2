#pragma once

#include "app_settings.h"
#include "state_holder.h"

#include <functional>
#include <optional>
#include <vector>

namespace qrw {

// Holds the current settings record. Every change builds a full copy with
// the change applied, makes it the current record (which tells every
// watcher) and then hands it to the save hook, which writes it to the file
// without waiting. UI thread only.
class AppSettingsNotifier {
public:
    using SaveHook = std::function<void(const AppSettings&)>;

    explicit AppSettingsNotifier(SaveHook save = {});

    // The process's settings, starting with the defaults.
    static AppSettingsNotifier& instance();

    void setSaveHook(SaveHook save) { m_save = std::move(save); }

    const AppSettings& state() const { return m_state.read(); }
    [[nodiscard]] StateWatch watch(StateHolder<AppSettings>::Watcher watcher)
    {
        return m_state.watch(std::move(watcher));
    }
    // Tells only when "selectedGPUDeviceIndex" changes.
    [[nodiscard]] StateWatch watchSelectedGpuIndex(std::function<void(const std::optional<int>&)> watcher);

    // The record read from the file at start-up: replaces the state, no save.
    void setLoaded(AppSettings settings) { m_state.replace(std::move(settings)); }

    // A copy with `change` applied, then saved; for fields without a setter of their own.
    void update(const std::function<void(AppSettings&)>& change);
    // The same, with `beforeSave` run on the new record between the change and the save.
    void update(const std::function<void(AppSettings&)>& change,
                const std::function<void(const AppSettings&)>& beforeSave);

    void setVScopeScale(double value);
    void setColorSpaceOverride(RendererColorSpace value);
    void setSquareScopeType(SquareScopeTypes value);
    // Flips the switch when no value is given.
    void setColoredVectorscopeBoxes(std::optional<bool> value = std::nullopt);
    void clearFalseColorMapPath();
    void setFalseColorPresetIndex(int value);
    void setColorFilter(const std::array<double, AppSettings::kColorFilterSize>& matrix);
    // Flips the switch when no value is given.
    void setColorFilterEnabled(std::optional<bool> value = std::nullopt);
    // Raises ArgumentError for a slot outside 0 to 2.
    void setScopeLayoutSlot(int slot, ScopeTypes type);
    // The waveform options of one kind, shared by every slot that shows it.
    // Each raises ArgumentError for a kind outside ScopeTypes; the switches
    // flip when no value is given.
    void setScaleType(ScopeTypes kind, WFScaleTypes value);
    void setLinesEnabled(ScopeTypes kind, std::optional<bool> value = std::nullopt);
    void setScaleEnabled(ScopeTypes kind, std::optional<bool> value = std::nullopt);

private:
    StateHolder<AppSettings> m_state;
    SaveHook m_save;
};

// The global handle views read, watch and change the settings through.
inline AppSettingsNotifier& appSettingsHolder()
{
    return AppSettingsNotifier::instance();
}

} // namespace qrw
