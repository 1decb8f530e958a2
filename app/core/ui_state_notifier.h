#pragma once

#include "app_events.h"
#include "state_holder.h"
#include "ui_state.h"

#include <optional>
#include <string>

namespace qrw {

// Holds the current UIState; every operation replaces the whole record.
// Toggles take an optional value: the field becomes it, or flips without one.
// UI thread only.
class UIStateNotifier {
public:
    explicit UIStateNotifier(AppEvents& events);

    // The process's UI state, starting with the default record.
    static UIStateNotifier& instance();

    const UIState& state() const { return m_state.read(); }
    [[nodiscard]] StateWatch watch(StateHolder<UIState>::Watcher watcher) { return m_state.watch(std::move(watcher)); }

    UIState setAppState(AppState value);
    // Text and error flag in one change: a status without the flag is a normal one.
    void setStatusText(const std::string& text, bool isError = false);
    UIState toggleSettings(std::optional<bool> value = std::nullopt);
    UIState toggleFrameBrowser(std::optional<bool> value = std::nullopt);
    UIState toggleFilterMenu(std::optional<bool> value = std::nullopt);
    UIState toggleTimecode(std::optional<bool> value = std::nullopt);
    UIState toggleMetadata(std::optional<bool> value = std::nullopt);
    // Showing the logs panel (again) resets the error counters.
    void toggleLogs(std::optional<bool> value = std::nullopt);
    UIState setShowKeyboardShortcuts(bool value);
    UIState toggleToolbar(std::optional<bool> value = std::nullopt);
    UIState toggleFullscreen();
    UIState setTexturesInitialized(bool value);

private:
    UIState change(bool UIState::*field, std::optional<bool> value);
    UIState replace(UIState next);

    AppEvents& m_events;
    StateHolder<UIState> m_state;
};

// The global handle views read, watch and change the UI state through.
inline UIStateNotifier& uiStateHolder()
{
    return UIStateNotifier::instance();
}

} // namespace qrw
