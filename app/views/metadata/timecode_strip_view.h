#pragma once

#include "ndi_timecode.h"
#include "signal_watch.h"
#include "state_holder.h"

#include <QStackedWidget>

#include <optional>

namespace qrw {

class TimecodePlaceholder;
class TimecodeText;
class UIStateNotifier;

// The content of the timecode strip: the live timecode while the strip is
// switched on, the placeholder at once when it is switched off, so the
// strip shrinks with dashes in it. UI thread.
class TimecodeStripView : public QStackedWidget {
    Q_OBJECT
public:
    // Follows showTimecode of the UI state; the text is marked while `signal` is not live.
    TimecodeStripView(StateHolder<std::optional<NdiTimecode>>& timecode, StateHolder<SignalState>& signal,
                      UIStateNotifier& uiState, QWidget* parent = nullptr);

    TimecodeText& text() { return *m_text; }
    TimecodePlaceholder& placeholder() { return *m_placeholder; }

private:
    void follow();

    UIStateNotifier& m_uiState;
    TimecodeText* m_text;
    TimecodePlaceholder* m_placeholder;
    StateWatch m_watch;
};

} // namespace qrw
