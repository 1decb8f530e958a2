/*
 * Lists the actions a shortcut can trigger and gives each its name as text. The two lists are tied
 * only by position.
 */
#pragma once

#include "enum_info.h"

#include <array>
#include <string_view>

namespace qrw {

// What a key of the shortcut table does, in table order.
enum class ShortcutAction {
    toggleToolbar,
    openSourceSelector,
    toggleStillsBrowser,
    disableStillOverlay,
    toggleSplitDirection,
    toggleSplitSide,
    captureStill,
    toggleMask,
    toggleAlphaGrid,
    toggleFalseColor,
    toggleTimecode,
    toggleMetadata,
    toggleColorFilterMenu,
    toggleSettings,
    toggleLogs,
    toggleShortcutOverview,
    toggleFullscreen,
};

// Each name stands at its enumerator's number: toggleMask is 7, and so is the index of its name. A
// new action needs its name at the same place and a larger array size; a name left out at the end
// would compile as an empty string.
template <>
struct EnumInfo<ShortcutAction> {
    static constexpr std::string_view name = "ShortcutAction";
    static constexpr std::array<std::string_view, 17> values = {
        "toggleToolbar",         "openSourceSelector", "toggleStillsBrowser", "disableStillOverlay",
        "toggleSplitDirection",  "toggleSplitSide",    "captureStill",        "toggleMask",
        "toggleAlphaGrid",       "toggleFalseColor",   "toggleTimecode",      "toggleMetadata",
        "toggleColorFilterMenu", "toggleSettings",     "toggleLogs",          "toggleShortcutOverview",
        "toggleFullscreen",
    };
};

} // namespace qrw
