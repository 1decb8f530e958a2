#pragma once

#include "mask_actions.h"
#include "shortcut_action.h"

#include <functional>
#include <map>

namespace qrw {

struct AppEvents;
class MaskState;
class NdiService;
class OverlayState;
class StillCaptureState;
class UIStateNotifier;

// The state holders and services the shortcut handlers change.
struct ShortcutServices {
    UIStateNotifier& uiState;
    OverlayState& overlay;
    MaskState& mask;
    AppEvents& events;
    StillCaptureState& stills;
    MaskBroadcast broadcastMask;
};

// The process's state holders; the mask goes to `ndi`.
ShortcutServices standardShortcutServices(NdiService& ndi);

// The actions the root view owns.
struct ShortcutRootActions {
    std::function<void()> toggleSourceSelector;
    std::function<void()> toggleShortcutOverview;
    std::function<void()> toggleFullscreen;
};

using ShortcutActionMap = std::map<ShortcutAction, std::function<void()>>;

// One handler per action. Each reads the state it changes when its key
// fires, so repeated presses alternate. UI thread.
ShortcutActionMap shortcutActionMap(const ShortcutServices& services, const ShortcutRootActions& root);

} // namespace qrw
