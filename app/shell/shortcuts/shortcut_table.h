#pragma once

#include "icons.h"
#include "shortcut_action.h"

#include <Qt>

#include <array>
#include <compare>
#include <string_view>

namespace qrw {

// One key pressed alone: it matches only while Ctrl, Shift, Alt and Meta are
// all up. A letter is its logical key (Qt::Key_S for s, with or without Caps
// Lock).
struct SingleKeyActivator {
    int key = 0;

    auto operator<=>(const SingleKeyActivator&) const = default;
};

// One row of the shortcut table: the key, what the keyboard shortcut overview
// says it does, the action and its glyph.
struct ShortcutEntry {
    SingleKeyActivator activator;
    std::string_view description;
    ShortcutAction action;
    IconGlyph icon;
};

namespace shortcutIcons {
inline constexpr IconGlyph toolbar{"toolbar", iconFamily::regular, 63535};
inline constexpr IconGlyph sourceSelector{"sourceSelector", iconFamily::regular, 63565};
inline constexpr IconGlyph stillsBrowser{"stillsBrowser", iconFamily::regular, 62601};
inline constexpr IconGlyph disableOverlay{"disableOverlay", iconFamily::regular, 62616};
inline constexpr IconGlyph splitVertical{"splitVertical", iconFamily::regular, 60257};
inline constexpr IconGlyph splitSide{"splitSide", iconFamily::regular, 58931};
inline constexpr IconGlyph captureStill{"captureStill", iconFamily::regular, 62604};
inline constexpr IconGlyph mask{"mask", iconFamily::regular, 62257};
inline constexpr IconGlyph alphaGrid{"alphaGrid", iconFamily::regular, 63326};
inline constexpr IconGlyph falseColor{"falseColor", iconFamily::regular, 62198};
inline constexpr IconGlyph timecode{"timecode", iconFamily::regular, 62174};
inline constexpr IconGlyph metadata{"metadata", iconFamily::regular, 58218};
inline constexpr IconGlyph colorFilter{"colorFilter", iconFamily::regular, 60984};
inline constexpr IconGlyph settings{"settings", iconFamily::regular, 63146};
inline constexpr IconGlyph logs{"logs", iconFamily::regular, 58203};
inline constexpr IconGlyph shortcutOverview{"shortcutOverview", iconFamily::regular, 62649};
inline constexpr IconGlyph fullscreen{"fullscreen", iconFamily::regular, 59013};
} // namespace shortcutIcons

// The one list the key bindings, the text-field guard and the keyboard
// shortcut overview are made from.
inline constexpr std::array<ShortcutEntry, 17> shortcutTable{{
    {{Qt::Key_F1}, "Toggle Toolbar", ShortcutAction::toggleToolbar, shortcutIcons::toolbar},
    {{Qt::Key_S}, "Open Source Selector", ShortcutAction::openSourceSelector, shortcutIcons::sourceSelector},
    {{Qt::Key_B}, "Open/Close Stills Browser Menu", ShortcutAction::toggleStillsBrowser, shortcutIcons::stillsBrowser},
    {{Qt::Key_Delete}, "Disable Still Overlay", ShortcutAction::disableStillOverlay, shortcutIcons::disableOverlay},
    {{Qt::Key_D},
     "Toggle Still Overlay Split Direction",
     ShortcutAction::toggleSplitDirection,
     shortcutIcons::splitVertical},
    {{Qt::Key_G}, "Toggle Still Overlay Split Side", ShortcutAction::toggleSplitSide, shortcutIcons::splitSide},
    {{Qt::Key_Q}, "Capture Still", ShortcutAction::captureStill, shortcutIcons::captureStill},
    {{Qt::Key_R}, "Toggle Rectangle Mask", ShortcutAction::toggleMask, shortcutIcons::mask},
    {{Qt::Key_A}, "Toggle Alpha Grid Background", ShortcutAction::toggleAlphaGrid, shortcutIcons::alphaGrid},
    {{Qt::Key_C}, "Toggle False Color Overlay", ShortcutAction::toggleFalseColor, shortcutIcons::falseColor},
    {{Qt::Key_T}, "Show/Hide Timecode", ShortcutAction::toggleTimecode, shortcutIcons::timecode},
    {{Qt::Key_M}, "Toggle Metadata", ShortcutAction::toggleMetadata, shortcutIcons::metadata},
    {{Qt::Key_Y}, "Toggle Color Filter Menu", ShortcutAction::toggleColorFilterMenu, shortcutIcons::colorFilter},
    {{Qt::Key_X}, "Open/Close Settings Menu", ShortcutAction::toggleSettings, shortcutIcons::settings},
    {{Qt::Key_O}, "Toggle Logs (when logging enabled)", ShortcutAction::toggleLogs, shortcutIcons::logs},
    {{Qt::Key_H},
     "Show/Hide Keyboard Shortcut Overview",
     ShortcutAction::toggleShortcutOverview,
     shortcutIcons::shortcutOverview},
    {{Qt::Key_F11}, "Toggle Fullscreen", ShortcutAction::toggleFullscreen, shortcutIcons::fullscreen},
}};

// The row of an action; every action has exactly one.
constexpr const ShortcutEntry& shortcutEntryFor(ShortcutAction action)
{
    for (const ShortcutEntry& entry : shortcutTable) {
        if (entry.action == action) {
            return entry;
        }
    }
    return shortcutTable.front();
}

} // namespace qrw
