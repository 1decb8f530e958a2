/*
 * Checks the record behind the user interface: its setters and toggles, the calls to its watchers,
 * and its text form. Each change gives a new state and tells the watchers, even if the values are
 * equal. The notifier and the logger are joined only through the events object both are built on,
 * and opening the log view resets the logger's counters that way.
 */
#include "app_logger.h"
#include "ui_state_notifier.h"

#include <gtest/gtest.h>

namespace qrw {
namespace {

TEST(UIStateNotifier, statusTextAndToggles)
{
    AppEvents events;
    UIStateNotifier ui(events);
    std::vector<UIState> seen;
    const StateWatch watch = ui.watch([&seen](const UIState& s) { seen.push_back(s); });

    ui.setStatusText("ERROR reading settings file", true);
    EXPECT_TRUE(ui.state().isStatusError);
    ui.setStatusText("Loading settings...");
    EXPECT_FALSE(ui.state().isStatusError) << "a status without the flag is a normal one";

    const UIState before = ui.state();
    EXPECT_TRUE(ui.toggleSettings().showSettings);
    EXPECT_FALSE(ui.toggleSettings().showSettings);
    EXPECT_EQ(ui.state(), before) << "two flips give an equal record";
    // With an argument the toggle sets the value, so a second call with true leaves it on instead
    // of flipping it.
    EXPECT_TRUE(ui.toggleMetadata(true).showMetadata);
    EXPECT_TRUE(ui.toggleMetadata(true).showMetadata);
    EXPECT_FALSE(ui.toggleToolbar().isToolbarExpanded);
    EXPECT_TRUE(ui.toggleFullscreen().isFullscreen);
    EXPECT_EQ(ui.setAppState(AppState::main).appState, AppState::main);
    // Two status texts, two settings flips, two metadata calls, the toolbar, the fullscreen and
    // the app state make nine. The repeated metadata call counts although it changed nothing.
    EXPECT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen.back(), ui.state());
}

TEST(UIStateNotifier, showingTheLogsResetsTheErrorCounters)
{
    AppEvents events;
    AppLogger logger(events, "build line\n");
    UIStateNotifier ui(events);
    // One entry of each kind: the counters are separate, so a fatal entry does not raise the error
    // count to 2.
    const auto makeErrors = [&logger] {
        logError(logger, "e");
        logFatal(logger, "f");
    };
    struct Step {
        std::optional<bool> toggle;
        bool showLogs;
        bool resets;
    };
    const std::vector<Step> steps = {
        {std::nullopt, true, true},   // opening resets
        {std::nullopt, false, false}, // closing does not
        {true, true, true},           // open
        {true, true, true},           // open again while open: resets again
        {false, false, false},
    };
    for (const auto& step : steps) {
        makeErrors();
        ui.toggleLogs(step.toggle);
        EXPECT_EQ(ui.state().showLogs, step.showLogs);
        EXPECT_EQ(logger.errorsSinceReset(), step.resets ? 0 : 1);
        EXPECT_EQ(logger.fatalsSinceReset(), step.resets ? 0 : 1);
        // Clears what a closing step left, so that each step starts from zero.
        logger.resetCounters();
    }
}

TEST(UIState, textForm)
{
    UIState s;
    s.statusText = "Closing...";
    EXPECT_EQ(s.toString(),
              "UIState(appState: AppState.loading, statusText: Closing..., isStatusError: false, "
              "showSettings: false, showFrameBrowser: false, showFilterMenu: false, showTimecode: false, "
              "showMetadata: false, showLogs: false, showKeyboardShortcuts: false, isToolbarExpanded: true, "
              "isFullscreen: false, texturesInitialized: false)");
}

} // namespace
} // namespace qrw
