#include "ui_state.h"

#include "text_form.h"

namespace qrw {

std::string UIState::toString() const
{
    using textForm::value;
    std::string t = "UIState(";
    t += "appState: " + value(appState);
    t += ", statusText: " + value(statusText);
    t += ", isStatusError: " + value(isStatusError);
    t += ", showSettings: " + value(showSettings);
    t += ", showFrameBrowser: " + value(showFrameBrowser);
    t += ", showFilterMenu: " + value(showFilterMenu);
    t += ", showTimecode: " + value(showTimecode);
    t += ", showMetadata: " + value(showMetadata);
    t += ", showLogs: " + value(showLogs);
    t += ", showKeyboardShortcuts: " + value(showKeyboardShortcuts);
    t += ", isToolbarExpanded: " + value(isToolbarExpanded);
    t += ", isFullscreen: " + value(isFullscreen);
    t += ", texturesInitialized: " + value(texturesInitialized);
    return t + ")";
}

} // namespace qrw
