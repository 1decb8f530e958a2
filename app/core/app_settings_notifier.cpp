/*
 * Changes the settings by copying the current record, editing the copy and putting it back whole.
 * The setters are thin edits passed to update, which replaces the state first and calls the save
 * hook last, so watchers learn of a change before it is handed over for saving. Setters that take
 * a slot or a kind check it before update starts, so a refused call leaves the state untouched and
 * saves nothing.
 */
#include "app_settings_notifier.h"

#include "app_errors.h"

namespace qrw {

namespace {

std::size_t kindIndex(ScopeTypes kind)
{
    // A negative enum value converts to a huge unsigned number, so the one upper-bound check
    // refuses both ends.
    const auto index = static_cast<std::size_t>(kind);
    if (index >= AppSettings::kScopeKinds) {
        throw ArgumentError("Invalid waveform kind " + std::to_string(index));
    }
    return index;
}

} // namespace

AppSettingsNotifier::AppSettingsNotifier(SaveHook save) : m_save(std::move(save)) {}

AppSettingsNotifier& AppSettingsNotifier::instance()
{
    static AppSettingsNotifier notifier;
    return notifier;
}

StateWatch AppSettingsNotifier::watchSelectedGpuIndex(std::function<void(const std::optional<int>&)> watcher)
{
    return m_state.watchSelected([](const AppSettings& s) { return s.selectedGPUDeviceIndex; }, std::move(watcher));
}

void AppSettingsNotifier::update(const std::function<void(AppSettings&)>& change)
{
    update(change, {});
}

void AppSettingsNotifier::update(const std::function<void(AppSettings&)>& change,
                                 const std::function<void(const AppSettings&)>& beforeSave)
{
    // The edit works on a copy: if change throws, the current record stays as it was and no save
    // follows.
    AppSettings next = m_state.read();
    change(next);
    m_state.replace(std::move(next));
    if (beforeSave) {
        // The record is read from the state again here and for the save, because next has been
        // moved from. An exception from beforeSave skips the save, though the new record is
        // already current.
        beforeSave(m_state.read());
    }
    if (m_save) {
        m_save(m_state.read());
    }
}

void AppSettingsNotifier::setVScopeScale(double value)
{
    update([value](AppSettings& s) { s.vScopeScale = value; });
}

void AppSettingsNotifier::setSquareScopeType(SquareScopeTypes value)
{
    update([value](AppSettings& s) { s.squareScopeType = value; });
}

void AppSettingsNotifier::setColoredVectorscopeBoxes(std::optional<bool> value)
{
    // An explicit false is stored as false; only a missing value flips the switch.
    update([value](AppSettings& s) { s.coloredVectorscopeBoxes = value.value_or(!s.coloredVectorscopeBoxes); });
}

void AppSettingsNotifier::setColorSpaceOverride(RendererColorSpace value)
{
    update([value](AppSettings& s) { s.colorSpaceOverride = value; });
}

void AppSettingsNotifier::clearFalseColorMapPath()
{
    update([](AppSettings& s) { s.falseColorMapPath.reset(); });
}

void AppSettingsNotifier::setFalseColorPresetIndex(int value)
{
    update([value](AppSettings& s) { s.falseColorPresetIndex = value; });
}

void AppSettingsNotifier::setColorFilter(const std::array<double, AppSettings::kColorFilterSize>& matrix)
{
    // Capturing the matrix by reference is enough because update runs the edit before it returns.
    update([&matrix](AppSettings& s) { s.colorFilter = matrix; });
}

void AppSettingsNotifier::setColorFilterEnabled(std::optional<bool> value)
{
    update([value](AppSettings& s) { s.colorFilterEnabled = value.value_or(!s.colorFilterEnabled); });
}

void AppSettingsNotifier::setScopeLayoutSlot(int slot, ScopeTypes type)
{
    // The check is made on the signed value, before the cast that would turn -1 into a huge index.
    if (slot < 0 || slot >= static_cast<int>(AppSettings::kWaveformSlots)) {
        throw ArgumentError("Invalid waveform slot " + std::to_string(slot));
    }
    update([slot, type](AppSettings& s) { s.scopeLayout[static_cast<std::size_t>(slot)] = type; });
}

void AppSettingsNotifier::setScaleType(ScopeTypes kind, WFScaleTypes value)
{
    const std::size_t index = kindIndex(kind);
    update([index, value](AppSettings& s) { s.scaleTypes[index] = value; });
}

void AppSettingsNotifier::setLinesEnabled(ScopeTypes kind, std::optional<bool> value)
{
    const std::size_t index = kindIndex(kind);
    update([index, value](AppSettings& s) { s.linesEnabled[index] = value.value_or(!s.linesEnabled[index]); });
}

void AppSettingsNotifier::setScaleEnabled(ScopeTypes kind, std::optional<bool> value)
{
    const std::size_t index = kindIndex(kind);
    update([index, value](AppSettings& s) { s.scaleEnabled[index] = value.value_or(!s.scaleEnabled[index]); });
}

} // namespace qrw
