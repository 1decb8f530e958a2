#pragma once

#include "app_state.h"
#include "cube_drop_flags.h"
#include "dialog_host.h"
#include "shortcut_actions.h"
#include "state_holder.h"
#include "title_bar.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace qrw {

class ResizeBand;
class ShortcutDispatcher;
class UIStateNotifier;
struct UIState;

// The view the window shows for its whole life: the theme, the rounded
// gradient background, the 4 px resize bands over the edges of the frameless
// window, the title bar and below it the screen of the current phase, the
// dialog host on which every dialog opens, and the shortcut keys while the
// main screen is shown. Every scroll area of its views can be dragged with
// the mouse as well as scrolled, except views of selectable text, where a
// drag selects. At most one source selector and one
// shortcut overview are open at a time; their toggles close their own
// dialog. UI thread.
class AppRoot : public QWidget {
    Q_OBJECT
public:
    // Builds a dialog's content; the function closes that dialog.
    using DialogFactory = std::function<QWidget*(std::function<void()> close)>;

    struct Parts {
        // The screen of the main phase.
        std::function<QWidget*(QWidget* parent)> mainScreen;
        DialogFactory sourceSelector;
        DialogFactory shortcutOverview;
        TitleBar::Hooks titleBar;
    };

    static constexpr int resizeEdge = 4;
    static constexpr int cornerRadius = 10;

    AppRoot(UIStateNotifier& uiState, Parts parts, QWidget* parent = nullptr);
    ~AppRoot() override;

    // A new view of the screen of that phase.
    QWidget* screenForAppState(AppState state);

    void openSourceSelector();
    void toggleSourceSelector();
    void openShortcutOverview();
    void toggleShortcutOverview();
    // Binds the shortcut table's keys to their handlers and this view's
    // toggles. The keys work while the main screen is shown, on its dialogs
    // too; a later call replaces the earlier bindings.
    void buildShortcutActions(ShortcutServices services);
    // Null until the keys are bound.
    const ShortcutDispatcher* shortcuts() const { return m_shortcuts; }

    bool isSourceDialogOpen() const { return m_sourceDialog != DialogHost::noDialog; }
    AppState shownState() const { return m_shownState; }
    QWidget* currentScreen() const { return m_screen; }
    TitleBar& titleBar() { return *m_titleBar; }
    DialogHost& dialogHost() { return *m_dialogs; }
    bool hasResizeEdges() const { return m_hasResizeEdges; }
    // Read and written only by the main screen's cube-file drop target.
    StateHolder<CubeDropFlags>& cubeDropFlags() { return m_cubeDropFlags; }
    // The input bands of the resize edges: top, bottom, left, right.
    const std::vector<ResizeBand*>& resizeBands() const { return m_bands; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild(const UIState& state);
    void raiseBands();
    void enableDragScrolling(QObject* shown);

    UIStateNotifier& m_uiState;
    Parts m_parts;
    QVBoxLayout* m_column;
    TitleBar* m_titleBar;
    DialogHost* m_dialogs;
    QWidget* m_screen = nullptr;
    AppState m_shownState = AppState::loading;
    bool m_hasResizeEdges = true;
    DialogHost::DialogId m_sourceDialog = DialogHost::noDialog;
    DialogHost::DialogId m_shortcutDialog = DialogHost::noDialog;
    ShortcutDispatcher* m_shortcuts = nullptr;
    StateHolder<CubeDropFlags> m_cubeDropFlags;
    std::vector<ResizeBand*> m_bands;
    // The background as drawn at the root's size, copied into each repaint:
    // drawn afresh, its gradient is blended in spans that the painter splits
    // over its thread pool, several times a frame under the live views.
    QImage m_background;
    StateWatch m_watch;
};

} // namespace qrw
