/*
 * Turns each shortcut action into a function ready to be called. The first function gathers the
 * shared state objects and the mask broadcast, the second binds them into a map. Most actions
 * change that state directly, while the source selector, the shortcut overview and fullscreen go
 * to callbacks of the root.
 */
#include "shortcut_actions.h"

#include "app_events.h"
#include "mask_state.h"
#include "ndi_service.h"
#include "overlay_state.h"
#include "still_capture_state.h"
#include "ui_state_notifier.h"

namespace qrw {

// The values are matched by position, so they must follow the member order of ShortcutServices.
ShortcutServices standardShortcutServices(NdiService& ndi)
{
    return {uiStateHolder(),       OverlayState::instance(),      MaskState::instance(),
            AppEvents::instance(), StillCaptureState::instance(), ndiMaskBroadcast(ndi)};
}

ShortcutActionMap shortcutActionMap(const ShortcutServices& services, const ShortcutRootActions& root)
{
    // The lambdas refer to the state objects themselves, not to the services struct, which may be
    // gone once the map is built. The objects must outlive the map.
    UIStateNotifier& ui = services.uiState;
    OverlayState& overlay = services.overlay;
    MaskState& mask = services.mask;
    AppEvents& events = services.events;
    StillCaptureState& stills = services.stills;
    const MaskBroadcast broadcast = services.broadcastMask;
    // Wraps a root callback so that an empty one does nothing instead of throwing. It is copied
    // now, so a callback set in root later is not picked up.
    const auto call = [](const std::function<void()>& action) {
        return [action] {
            if (action) {
                action();
            }
        };
    };
    // The overlay's mode and side are read when the action runs, not when the map is built, so
    // each press starts from the current state.
    return {
        {ShortcutAction::toggleToolbar, [&ui] { ui.toggleToolbar(); }},
        {ShortcutAction::openSourceSelector, call(root.toggleSourceSelector)},
        {ShortcutAction::toggleStillsBrowser, [&ui] { ui.toggleFrameBrowser(); }},
        {ShortcutAction::disableStillOverlay, [&overlay] { overlay.setActive(false); }},
        {ShortcutAction::toggleSplitDirection, [&overlay] { overlay.setMode(shortcutSplitToggle(overlay.mode())); }},
        {ShortcutAction::toggleSplitSide, [&overlay] { overlay.setSideFlipped(!overlay.sideFlipped()); }},
        {ShortcutAction::captureStill, [&stills] { stills.captureStill(); }},
        {ShortcutAction::toggleMask, [&mask, broadcast, &events] { toggleMaskAndBroadcast(mask, broadcast, events); }},
        {ShortcutAction::toggleAlphaGrid, [&overlay] { overlay.toggleAlphaGrid(); }},
        {ShortcutAction::toggleFalseColor, [&overlay] { overlay.toggleFalseColor(); }},
        {ShortcutAction::toggleTimecode, [&ui] { ui.toggleTimecode(); }},
        {ShortcutAction::toggleMetadata, [&ui] { ui.toggleMetadata(); }},
        {ShortcutAction::toggleColorFilterMenu, [&ui] { ui.toggleFilterMenu(); }},
        {ShortcutAction::toggleSettings, [&ui] { ui.toggleSettings(); }},
        {ShortcutAction::toggleLogs, [&ui] { ui.toggleLogs(); }},
        {ShortcutAction::toggleShortcutOverview, call(root.toggleShortcutOverview)},
        {ShortcutAction::toggleFullscreen, call(root.toggleFullscreen)},
    };
}

} // namespace qrw
