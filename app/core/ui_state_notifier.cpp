/*
 * Changes the UI state by copying the current record, editing the copy and handing it whole to the
 * state holder. The boolean setters and toggles share change(), which ends in replace() like the
 * other setters. Opening the logs panel additionally broadcasts an event.
 */
#include "ui_state_notifier.h"

namespace qrw {

UIStateNotifier::UIStateNotifier(AppEvents& events) : m_events(events) {}

UIStateNotifier& UIStateNotifier::instance()
{
    static UIStateNotifier notifier(AppEvents::instance());
    return notifier;
}

UIState UIStateNotifier::replace(UIState next)
{
    m_state.replace(std::move(next));
    // Read back from the holder, since `next` has been moved from.
    return m_state.read();
}

UIState UIStateNotifier::change(bool UIState::*field, std::optional<bool> value)
{
    UIState next = m_state.read();
    // Without a value the field flips: false becomes true. With one it is set outright, so passing
    // false to a field already false leaves it false.
    next.*field = value.value_or(!(next.*field));
    return replace(std::move(next));
}

UIState UIStateNotifier::setAppState(AppState value)
{
    UIState next = m_state.read();
    next.appState = value;
    return replace(std::move(next));
}

void UIStateNotifier::setStatusText(const std::string& text, bool isError)
{
    // Text and flag go into one copy, so no state is published with the new text and the old flag.
    UIState next = m_state.read();
    next.statusText = text;
    next.isStatusError = isError;
    replace(std::move(next));
}

UIState UIStateNotifier::toggleSettings(std::optional<bool> value)
{
    return change(&UIState::showSettings, value);
}

UIState UIStateNotifier::toggleFrameBrowser(std::optional<bool> value)
{
    return change(&UIState::showFrameBrowser, value);
}

UIState UIStateNotifier::toggleFilterMenu(std::optional<bool> value)
{
    return change(&UIState::showFilterMenu, value);
}

UIState UIStateNotifier::toggleTimecode(std::optional<bool> value)
{
    return change(&UIState::showTimecode, value);
}

UIState UIStateNotifier::toggleMetadata(std::optional<bool> value)
{
    return change(&UIState::showMetadata, value);
}

void UIStateNotifier::toggleLogs(std::optional<bool> value)
{
    // Tests the state after the change: toggleLogs(true) on an open panel broadcasts again, while
    // closing it does not.
    if (change(&UIState::showLogs, value).showLogs) {
        m_events.logCountersReset.broadcast();
    }
}

UIState UIStateNotifier::setShowKeyboardShortcuts(bool value)
{
    return change(&UIState::showKeyboardShortcuts, value);
}

UIState UIStateNotifier::toggleToolbar(std::optional<bool> value)
{
    return change(&UIState::isToolbarExpanded, value);
}

UIState UIStateNotifier::toggleFullscreen()
{
    return change(&UIState::isFullscreen, std::nullopt);
}

UIState UIStateNotifier::setTexturesInitialized(bool value)
{
    return change(&UIState::texturesInitialized, value);
}

} // namespace qrw
