#pragma once

#include "source_status.h"
#include "state_holder.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace qrw {

class IconButton;
class TitleStrip;
class UIStateNotifier;
class UpdateState;
struct UIState;

// Minimises the window when it can be and is not already.
void minimizeAction(QWidget& window);
// Maximises the window, or restores it when it is maximised or cannot grow.
void maximizeRestoreAction(QWidget& window);
// Flips isFullscreen first, so the bar and the root view drop their window
// controls in the same rebuild, then tells the window.
void toggleFullscreenAction(UIStateNotifier& uiState, QWidget& window);

// The frameless window's own title bar: icon, product title, in the main
// phase the live source status, the version line, the help button and the
// window buttons. Its middle part moves the window. Rebuilt with the UI state
// and whenever the derived status texts change. UI thread.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // The close button's action; the application's shutdown owns it. By
        // default the window is asked to close.
        std::function<void()> closeWindow;
        // Builds the help button shown in the main phase; none shows no button.
        std::function<QWidget*(QWidget* parent)> helpButton;
        // The update check the version line follows; none shows the version alone.
        UpdateState* updates = nullptr;
    };

    static constexpr int barHeight = 32;
    static constexpr int textSize = 14;

    TitleBar(UIStateNotifier& uiState, Hooks hooks, QWidget* parent = nullptr);

    // New statistics of the running source; repaints when a derived text changes.
    void setStatusInputs(const SourceStatusInputs& inputs);

    // What the middle part reads, title and status together.
    QString titleText() const;
    QWidget* helpButton() const { return m_help; }
    IconButton& minimizeButton() { return *m_minimize; }
    IconButton& maximizeButton() { return *m_maximize; }
    IconButton& closeButton() { return *m_close; }
    bool movesWindow() const { return m_movesWindow; }
    // Whether a press at `point` (bar coordinates) moves the window: only on
    // the middle part, title and version line, and never in full screen.
    bool isMoveArea(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void rebuild(const UIState& state);
    void refreshTitle();

    UIStateNotifier& m_uiState;
    Hooks m_hooks;
    SourceStatusInputs m_inputs;
    TitleStrip* m_title;
    QWidget* m_version;
    QWidget* m_help = nullptr;
    IconButton* m_minimize;
    IconButton* m_maximize;
    IconButton* m_close;
    bool m_isMain = false;
    bool m_movesWindow = true;
    StateWatch m_watch;
};

} // namespace qrw
