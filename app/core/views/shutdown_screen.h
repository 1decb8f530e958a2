#pragma once

#include "state_holder.h"

#include <QWidget>

class QLabel;

namespace qrw {

class LinearProgressIndicator;
class UIStateNotifier;
struct UIState;

// The screen of the shutdown phase: a heading, the status line of the
// shutdown sequence and a progress bar, centred. UI thread.
class ShutdownScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int headingSize = 55;

    explicit ShutdownScreen(UIStateNotifier& uiState, QWidget* parent = nullptr);

    QLabel& statusLabel() { return *m_status; }
    LinearProgressIndicator& progressBar() { return *m_progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_status;
    LinearProgressIndicator* m_progress;
    StateWatch m_watch;
};

} // namespace qrw
