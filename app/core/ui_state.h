#pragma once

#include "app_state.h"

#include <string>

namespace qrw {

// What the window shows: the phase, the status line of the loading and
// shutdown screens, the open panels and strips, and whether the texture
// slots are registered. Not persisted.
struct UIState {
    AppState appState = AppState::loading;
    std::string statusText;
    bool isStatusError = false;
    bool showSettings = false;
    bool showFrameBrowser = false;
    bool showFilterMenu = false;
    bool showTimecode = false;
    bool showMetadata = false;
    bool showLogs = false;
    bool showKeyboardShortcuts = false;
    bool isToolbarExpanded = true;
    bool isFullscreen = false;
    bool texturesInitialized = false;

    bool operator==(const UIState&) const = default;

    // "UIState(" each field as "name: value", joined by ", ", ")".
    std::string toString() const;
};

} // namespace qrw
