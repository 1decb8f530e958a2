#pragma once

#include "state_holder.h"

#include <QWidget>

class QLabel;

namespace qrw {

class LinearProgressIndicator;
class UIStateNotifier;
struct UIState;

// The screen of the loading phase: logo, credit line and the status line of
// the start-up sequence. In its error form the status is red, selectable and
// without the progress bar. Rebuilds on every UI-state change. UI thread.
class LoadingScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int statusTextSize = 15;
    static constexpr int progressSpacing = 16;

    explicit LoadingScreen(UIStateNotifier& uiState, QWidget* parent = nullptr);

    QLabel& statusLabel() { return *m_status; }
    LinearProgressIndicator& progressBar() { return *m_progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(const UIState& state);

    QLabel* m_status;
    LinearProgressIndicator* m_progress;
    StateWatch m_watch;
};

} // namespace qrw
