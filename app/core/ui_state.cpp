/*
 * Renders a UIState as one line of text, each field passing through textForm::value before fmt
 * joins them.
 */
#include "ui_state.h"

#include "text_form.h"

#include <fmt/format.h>

namespace qrw {

std::string UIState::toString() const
{
    using textForm::value;
    // Placeholders and arguments pair by position, so a new field needs its name in the format
    // string and its value at the same place in the list.
    return fmt::format("UIState(appState: {}, statusText: {}, isStatusError: {}, showSettings: {}, "
                       "showFrameBrowser: {}, showFilterMenu: {}, showTimecode: {}, showMetadata: {}, showLogs: {}, "
                       "showKeyboardShortcuts: {}, isToolbarExpanded: {}, isFullscreen: {}, texturesInitialized: {})",
                       value(appState), value(statusText), value(isStatusError), value(showSettings),
                       value(showFrameBrowser), value(showFilterMenu), value(showTimecode), value(showMetadata),
                       value(showLogs), value(showKeyboardShortcuts), value(isToolbarExpanded), value(isFullscreen),
                       value(texturesInitialized));
}

} // namespace qrw
