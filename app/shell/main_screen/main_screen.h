#pragma once

#include "animated_strip.h"
#include "main_screen_layout.h"
#include "side_panel_column.h"
#include "state_holder.h"

#include <QWidget>

#include <array>
#include <functional>

namespace qrw {

class AppSettingsNotifier;
class ToolbarStrip;
class UIStateNotifier;

// The views the main screen places, each built by its factory with the
// parent it gets; an empty factory stands a placeholder in that place.
struct MainScreenViews {
    using Factory = std::function<QWidget*(QWidget* parent)>;
    Factory picture;
    std::function<QWidget*(int slot, QWidget* parent)> waveformSlot;
    Factory toolbar;
    Factory squareScope;
    Factory settingsPanel;
    Factory colorFilterMenu;
    Factory metadataPanel;
    Factory logsPanel;
    Factory timecode;
    Factory stillsBrowser;
    Factory cubeDropOverlay;
};

// The screen of the main phase below the title bar: the picture column
// (toolbar spacer, timecode strip, picture, stills browser strip) with the
// side panels beside it (below a toolbar spacer of their own, so the expanded
// toolbar covers no panel's title), the square scope and the three waveform slots,
// laid out wide or narrow by the aspect of its space at every resize; the
// floating toolbar strip over the top left corner and the cube-drop overlay
// above everything. Each strip and panel follows its flag of the UI state
// (the logs panel also the logging switch of the settings) with a size
// animation; a hidden one never holds the focus. UI thread.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int waveformSlotCount = 3;
    static constexpr int toolbarSpacerHeight = 50;
    static constexpr int stillsBrowserHeight = 100;

    MainScreen(UIStateNotifier& uiState, AppSettingsNotifier& settings, MainScreenViews views,
               QWidget* parent = nullptr);

    // Of the last layout pass.
    bool isNarrowLayout() const { return m_narrow; }

    QWidget* pictureView() const { return m_picture; }
    QWidget* waveformSlot(int slot) const { return m_slots.at(slot); }
    QWidget* squareScope() const { return m_squareScope; }
    QWidget* pictureColumn() const { return m_pictureColumn; }
    QWidget* cubeDropOverlay() const { return m_dropOverlay; }
    SidePanelColumn& sidePanels() { return *m_sideColumn; }
    AnimatedStrip& sidePanel(SidePanel panel) { return m_sideColumn->strip(panel); }
    AnimatedStrip& toolbarSpacer() { return *m_toolbarSpacer; }
    AnimatedStrip& sidePanelToolbarSpacer() { return *m_sideToolbarSpacer; }
    AnimatedStrip& timecodeStrip() { return *m_timecodeStrip; }
    AnimatedStrip& stillsBrowserStrip() { return *m_stillsStrip; }
    ToolbarStrip& toolbarStrip() { return *m_toolbarStrip; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPictureColumn(MainScreenViews& views, QWidget* parent);
    QWidget* buildSidePanelArea(MainScreenViews& views, QWidget* parent);
    void applyFlags();
    void layOut();
    QWidget* cellWidget(GridCell cell) const;

    UIStateNotifier& m_uiState;
    AppSettingsNotifier& m_settings;
    bool m_narrow = false;
    QWidget* m_upperRow = nullptr;
    QWidget* m_pictureColumn = nullptr;
    QWidget* m_picture = nullptr;
    AnimatedStrip* m_toolbarSpacer = nullptr;
    AnimatedStrip* m_timecodeStrip = nullptr;
    AnimatedStrip* m_stillsStrip = nullptr;
    AnimatedStrip* m_sideToolbarSpacer = nullptr;
    SidePanelColumn* m_sideColumn = nullptr;
    // The side panels below their toolbar spacer.
    QWidget* m_sideArea = nullptr;
    QWidget* m_squareScope = nullptr;
    std::array<QWidget*, waveformSlotCount> m_slots{};
    ToolbarStrip* m_toolbarStrip = nullptr;
    QWidget* m_dropOverlay = nullptr;
    StateWatch m_uiWatch;
    StateWatch m_settingsWatch;
};

} // namespace qrw
