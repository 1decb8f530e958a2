/*
 * Drives a shown SettingsPanel through its widgets and slots and checks what comes out the other
 * side. The hooks and the render event append to one shared list, so a test sees their relative
 * order as well as their calls, while the settings notifier's save callback keeps a copy of what
 * was saved. Work the panel puts off until the event loop runs shows only after test::settle(),
 * which the fixture leaves to the tests.
 */
#include "app/core/views/widget_test_support.h"

#include "app_events.h"
#include "app_style.h"
#include "app_settings_notifier.h"
#include "settings_list_row.h"
#include "settings_panel.h"
#include "shortcut_tooltip.h"
#include "ui_state_notifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>

namespace qrw {
namespace {

using ::testing::ElementsAre;

// The panel with hooks that record what it reaches, settings that record
// what they save.
class SettingsPanelTest : public ::testing::Test {
protected:
    SettingsPanelTest() : m_uiState(m_events)
    {
        // Qt needs its application object before the first widget, so this stays ahead of the
        // panel.
        test::widgetApp();
        SettingsPanelHooks hooks;
        hooks.openGpuDialog = [this] { m_reached.push_back("gpu dialog"); };
        hooks.openShortcutOverview = [this] { m_reached.push_back("shortcut overview"); };
        hooks.broadcastColorSpace = [this](qrw_rocl_colorspace_e c) {
            m_reached.push_back("colour space " + std::to_string(c));
        };
        // Notes the stored switch and the number of saves at the moment of the call, which is how
        // a test can tell whether the hook ran before or after each of them.
        hooks.setLogFileOutput = [this](bool on) {
            m_reached.push_back(std::string("log file ") + (on ? "on" : "off"));
            m_atLogFile.push_back({m_settings.state().enableLogging, m_saved.size()});
        };
        // The child belongs to the owner passed in, so deleting that owner deletes it and leaves
        // m_startedChild dangling.
        hooks.start = [this](QObject* owner) {
            m_starts.push_back(owner);
            m_startedChild = new QObject(owner);
        };
        // Subscribes to the process-wide instance, not to m_events, so the handler would outlive
        // the fixture if it were not removed.
        m_changed = AppEvents::instance().renderParametersChanged.subscribe(
            [this](const NoArgs&) { m_reached.push_back("render parameters changed"); });
        m_panel = std::make_unique<SettingsPanel>(m_settings, m_uiState, std::move(hooks));
        m_panel->show();
    }
    // The handler captures this; left subscribed, it would write into a destroyed fixture when a
    // later test changes a render parameter.
    ~SettingsPanelTest() override { AppEvents::instance().renderParametersChanged.unsubscribe(m_changed); }

    // Declared ahead of m_uiState, which is constructed from it.
    AppEvents m_events;
    UIStateNotifier m_uiState;
    std::vector<AppSettings> m_saved;
    AppSettingsNotifier m_settings{[this](const AppSettings& s) { m_saved.push_back(s); }};
    std::vector<std::string> m_reached;
    // At each file-output change: the stored switch and the saves made so far.
    std::vector<std::pair<bool, std::size_t>> m_atLogFile;
    std::vector<QObject*> m_starts;
    QObject* m_startedChild = nullptr;
    HandlerId m_changed = 0;
    // Declared last so that it is destroyed first, while the notifiers and the lists its hooks
    // write to still exist.
    std::unique_ptr<SettingsPanel> m_panel;
};

// One pick has three effects: the override is stored and saved once, the hook gets the enum value
// (2 for bt709), and the render event follows the hook.
TEST_F(SettingsPanelTest, AColourSpaceIsStoredSentAndCountsAsARenderChange)
{
    DropdownBox& combo = m_panel->colorSpaceDropdown().combo();
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0), "Auto");
    EXPECT_EQ(combo.currentText(), "Auto");
    // Labels in textBody, centred, as wide as the panel lets them be.
    EXPECT_EQ(combo.look().style, textBody());
    EXPECT_TRUE(combo.look().centred);
    EXPECT_EQ(combo.look().boxWidth, 0);
    // Emitted by hand because Qt sends activated only for a user's choice. The signal alone does
    // not move the current index, so the BT.709 text below must come back from the stored state.
    emit combo.activated(2);
    EXPECT_EQ(m_settings.state().colorSpaceOverride, RendererColorSpace::bt709);
    ASSERT_EQ(m_saved.size(), 1u);
    EXPECT_EQ(m_saved.back().colorSpaceOverride, RendererColorSpace::bt709);
    EXPECT_THAT(m_reached, ElementsAre("colour space 2", "render parameters changed"));
    EXPECT_EQ(combo.currentText(), "BT.709");

    // A change from elsewhere shows at once.
    m_settings.setColorSpaceOverride(RendererColorSpace::bt2020);
    EXPECT_EQ(combo.currentText(), "BT.2020");
    // No value means no override, the same as storing none.
    m_panel->onColorSpaceChanged(std::nullopt);
    EXPECT_EQ(m_settings.state().colorSpaceOverride, RendererColorSpace::none);
}

// Traces the order through m_atLogFile: the first change sees {false, 0}, already stored but not
// yet saved; the second sees {true, 1}, with only the first save made.
TEST_F(SettingsPanelTest, TheLoggingSwitchStoresItAndSetsTheFileOutput)
{
    QAbstractButton& logging = m_panel->loggingSwitch();
    EXPECT_TRUE(logging.isChecked());
    logging.click();
    EXPECT_FALSE(m_settings.state().enableLogging);
    ASSERT_EQ(m_saved.size(), 1u);
    EXPECT_FALSE(m_saved.back().enableLogging);
    EXPECT_FALSE(logging.isChecked());
    // With false stored, a call without a value turns logging on again.
    m_panel->onEnableLoggingChanged(std::nullopt);
    EXPECT_TRUE(m_settings.state().enableLogging);
    EXPECT_THAT(m_reached, ElementsAre("log file off", "log file on"));
    ASSERT_EQ(m_saved.size(), 2u);
    EXPECT_TRUE(m_saved.back().enableLogging);
    // The state changes first, then the logger's file output, then the save.
    EXPECT_THAT(m_atLogFile, ElementsAre(std::pair{false, std::size_t{0}}, std::pair{true, std::size_t{1}}));
}

TEST_F(SettingsPanelTest, RowsOpenTheGpuDialogAndTheShortcutOverview)
{
    m_panel->gpuRow().click();
    m_panel->shortcutsRow().click();
    EXPECT_THAT(m_reached, ElementsAre("gpu dialog", "shortcut overview"));
    EXPECT_EQ(m_panel->gpuTooltip().text().trimmed(), "Select GPU for rendering");
    EXPECT_EQ(m_panel->shortcutsTooltip().text(), "Open Keyboard Shortcuts [H]");
}

TEST_F(SettingsPanelTest, RowTitlesShowWholeOnOneLineAtThePanelsWidth)
{
    test::settle();
    // The measurements below mean something only at the panel's real width, so a different width
    // ends the test here.
    ASSERT_EQ(m_panel->width(), SettingsPanel::kWidth);
    const QFontMetrics metrics(textBody().font());
    for (SettingsListRow* row : {&m_panel->gpuRow(), &m_panel->shortcutsRow()}) {
        const QString title = row == &m_panel->gpuRow() ? "Select GPU for rendering" : "Keyboard Shortcuts";
        EXPECT_EQ(row->shownTitle(), title);
        EXPECT_LE(metrics.horizontalAdvance(title), row->titleRect().width()) << title.toStdString();
        EXPECT_GE(row->titleRect().height(), metrics.height());
        // titleRect is in the row's own coordinates; mapping its corner into the panel catches a
        // row that sticks out of it.
        EXPECT_TRUE(m_panel->rect().contains(row->mapTo(m_panel.get(), row->titleRect().bottomRight())));
    }
}

TEST_F(SettingsPanelTest, EscapeClosesThePanel)
{
    m_uiState.toggleSettings(true);
    test::settle();
    // The key goes to a row, not to the panel, so Escape has to work while a child holds the
    // focus.
    m_panel->gpuRow().setFocus();
    QTest::keyClick(&m_panel->gpuRow(), Qt::Key_Escape);
    EXPECT_FALSE(m_uiState.state().showSettings);
}

TEST_F(SettingsPanelTest, StartsOnceFromTheEventLoopAndWhatItStartedGoesWithThePanel)
{
    EXPECT_TRUE(m_starts.empty()) << "not while the panel is being built";
    test::settle();
    test::settle();
    ASSERT_EQ(m_starts.size(), 1u);
    EXPECT_EQ(m_starts[0], m_panel.get());
    // A QPointer turns null when its object is deleted, which the raw m_startedChild cannot
    // report.
    QPointer<QObject> started = m_startedChild;
    m_panel.reset();
    EXPECT_TRUE(started.isNull());
}

} // namespace
} // namespace qrw
