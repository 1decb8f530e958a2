/*
 * Switches a two-page stack between the running timecode and a fixed placeholder, as the UI
 * state's showTimecode says. Both pages are built once and kept, so switching only changes which
 * one is visible.
 */
#include "timecode_strip_view.h"

#include "timecode_text.h"
#include "ui_state_notifier.h"

namespace qrw {

TimecodeStripView::TimecodeStripView(StateHolder<std::optional<NdiTimecode>>& timecode,
                                     StateHolder<SignalState>& signal, UIStateNotifier& uiState, QWidget* parent)
    : QStackedWidget(parent),
      m_uiState(uiState),
      m_text(new TimecodeText(timecode, signal, this)),
      m_placeholder(new TimecodePlaceholder(this))
{
    setObjectName(QStringLiteral("timecodeStripView"));
    addWidget(m_text);
    addWidget(m_placeholder);
    // Picks the first page from the current state, without waiting for a change.
    follow();
    m_watch = m_uiState.watch([this](const UIState&) { follow(); });
}

void TimecodeStripView::follow()
{
    setCurrentWidget(m_uiState.state().showTimecode ? static_cast<QWidget*>(m_text) : m_placeholder);
}

} // namespace qrw
