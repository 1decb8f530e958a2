/*
 * Checks the window's title bar, from the text it shows to what the mouse does on it. Status
 * numbers first go through the free functions that turn them into a summary, a load, a statistics
 * line and a colour. After that a real bar is driven through application phases, full screen and
 * clicks. The fixture's bar has no parent and so is its own window, which lets the tests apply the
 * window actions to the bar itself. Phase and full screen change through the state notifier, and
 * the tests read back what the bar made of them.
 */
#include "app_events.h"
#include "icon_button.h"
#include "title_bar.h"
#include "ui_state_notifier.h"
#include "app/core/views/widget_test_support.h"

#include <gtest/gtest.h>

namespace qrw {
namespace {

// The load says how many times faster than the source a frame renders: 12,350 µs allows 1e6 /
// 12,350 = 80.97 frames per second, and over a rate of 25 that is about 3.24. The maximum at the
// end of the statistics comes from the mean latency instead: 1e6 / 11,500 = 86.96. A rate of zero
// gives load 0, and a mean of zero gives a maximum of 00.00.
TEST(SourceStatus, derivedTextsFollowTheStatistics)
{
    struct Case {
        const char* what;
        // The source's name, or none.
        const char* name;
        double width, height, frameRate, fps;
        // Latencies are in microseconds while the texts show milliseconds with two decimals, so
        // 12'350 becomes 12.35ms.
        std::int64_t lastLatency;
        double meanLatency;
        std::string summary;
        double load;
        std::string stats;
    };
    const std::vector<Case> cases{
        {"before the first frame", nullptr, 0, 0, 0, 0, 0, 0, "No Source 0 x 0", 0.0,
         "000.0/0.0fps 00.00ms avg: 00.00ms 00.00fps (max)"},
        {"a source without video (metadata only, or a format never rendered)", "Metadata Only", 0, 0, 0, 0, 0, 0,
         "Metadata Only (no video)", 0.0, "000.0/0.0fps 00.00ms avg: 00.00ms 00.00fps (max)"},
        {"a running source", "CAM 1", 1920, 1080, 25.0, 24.98, 12'350, 11'500, "CAM 1 1920 x 1080", 1e6 / 12'350 / 25.0,
         "025.0/25.0fps 12.35ms avg: 11.50ms 86.96fps (max)"},
        {"fps above the source's rate is shown as the rate", "Bars 1080p59.94", 1920, 1080, 59.94, 120.0, 8'000, 8'000,
         "Bars 1080p59.94 1920 x 1080", 1e6 / 8'000 / 59.94, "059.9/59.9fps 08.00ms avg: 08.00ms 125.00fps (max)"},
        {"a long render time is not cut", "Slow", 3840, 2160, 29.97, 5.0, 150'000, 0, "Slow 3840 x 2160",
         1e6 / 150'000 / 29.97, "005.0/30.0fps 150.00ms avg: 00.00ms 00.00fps (max)"},
        {"sources stopped: rate 0", nullptr, 720, 576, 0.0, 40.0, 5'000, 5'000, "No Source 720 x 576", 0.0,
         "000.0/0.0fps 05.00ms avg: 05.00ms 200.00fps (max)"},
    };
    for (const Case& c : cases) {
        SourceStatusInputs inputs{std::nullopt, c.width, c.height, c.frameRate, c.fps, c.lastLatency, c.meanLatency};
        // A null name has to stay an empty optional: a string cannot be built from a null pointer.
        if (c.name) {
            inputs.sourceName = c.name;
        }
        EXPECT_EQ(sourceSummaryText(inputs), c.summary) << c.what;
        EXPECT_DOUBLE_EQ(processingLoad(inputs), c.load) << c.what;
        EXPECT_EQ(frameStatsText(inputs), c.stats) << c.what;
    }
}

// Each channel is mixed linearly between the two ends while alpha stays 0xA7. At 0.5 red is (255 +
// 117) / 2 = 186, green (97 + 255) / 2 = 176 and blue (69 + 117) / 2 = 93. Loads outside 0 to 1
// take the colour of the nearer end.
TEST(SourceStatus, tintRunsFromRedToGreenAndClamps)
{
    struct Case {
        double load;
        QRgb expected;
    };
    const Case cases[] = {
        {-1.0, 0xA7FF6145}, {0.0, 0xA7FF6145}, {0.5, qRgba(186, 176, 93, 0xA7)}, {1.0, 0xA775FF75}, {3.0, 0xA775FF75},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameStatsColor(c.load).rgba(), c.expected) << c.load;
    }
}

class TitleBarTest : public ::testing::Test {
protected:
    TitleBarTest() : m_uiState(m_events)
    {
        // Qt needs the application object before the first widget is made, so the bar is built
        // here and not in the initialiser list.
        test::widgetApp();
        m_bar =
            std::make_unique<TitleBar>(m_uiState, TitleBar::Hooks{[this] { ++m_closeRequests; },
                                                                  [](QWidget* parent) { return new QWidget(parent); }});
        m_bar->resize(1280, TitleBar::barHeight);
        // Qt reports a child as visible only while its window is shown, so the checks for visible
        // buttons depend on this call.
        m_bar->show();
    }

    // The order matters: the notifier is built on the events, and the bar, declared after both, is
    // destroyed before them.
    AppEvents m_events;
    UIStateNotifier m_uiState;
    std::unique_ptr<TitleBar> m_bar;
    int m_closeRequests = 0;
};

// The inputs are set before the main phase begins. The bar has to keep them, because the switch to
// main must show them without a second call.
TEST_F(TitleBarTest, showsTheStatusOnlyInTheMainPhase)
{
    const SourceStatusInputs running{"CAM 1", 1920, 1080, 25.0, 24.98, 12'350, 11'500};
    m_bar->setStatusInputs(running);
    EXPECT_EQ(m_bar->titleText(), "Quarvo by Brellwick");
    EXPECT_FALSE(m_bar->helpButton()->isVisible());
    EXPECT_TRUE(m_bar->minimizeButton().isVisible());
    EXPECT_TRUE(m_bar->maximizeButton().isVisible());

    m_uiState.setAppState(AppState::main);
    EXPECT_EQ(m_bar->titleText(),
              "Quarvo by Brellwick  -  CAM 1 1920 x 1080  -  025.0/25.0fps 12.35ms avg: 11.50ms 86.96fps (max)");
    EXPECT_TRUE(m_bar->helpButton()->isVisible());

    m_uiState.setAppState(AppState::shutdown);
    EXPECT_EQ(m_bar->titleText(), "Quarvo by Brellwick");
}

// Tags and entities in a source name must come through letter for letter, neither interpreted nor
// escaped.
TEST_F(TitleBarTest, sourceNamesAreShownAsTheyAre)
{
    m_uiState.setAppState(AppState::main);
    m_bar->setStatusInputs({"<b>CAM</b> &amp; <img src=x>", 1280, 720, 50.0, 50.0, 1'000, 1'000});
    EXPECT_TRUE(m_bar->titleText().contains("  -  <b>CAM</b> &amp; <img src=x> 1280 x 720  -  "));
}

// The move area goes together with the minimise and maximise buttons, while close and help stay. A
// second toggle brings the controls back.
TEST_F(TitleBarTest, fullScreenDropsTheWindowControls)
{
    m_uiState.setAppState(AppState::main);
    m_uiState.toggleFullscreen();
    EXPECT_FALSE(m_bar->minimizeButton().isVisible());
    EXPECT_FALSE(m_bar->maximizeButton().isVisible());
    EXPECT_TRUE(m_bar->closeButton().isVisible());
    EXPECT_TRUE(m_bar->helpButton()->isVisible());
    EXPECT_FALSE(m_bar->movesWindow());

    m_uiState.toggleFullscreen();
    EXPECT_TRUE(m_bar->minimizeButton().isVisible());
    EXPECT_TRUE(m_bar->movesWindow());
}

// The bar hears of full screen through the notifier, while the window state is changed on the
// widget. The action has to keep the two in step, so both are checked after each call.
TEST_F(TitleBarTest, windowActionsChangeTheWindowState)
{
    QWidget& window = *m_bar;
    maximizeRestoreAction(window);
    EXPECT_TRUE(window.isMaximized());
    maximizeRestoreAction(window);
    EXPECT_FALSE(window.isMaximized());

    // The state turns first, then the window follows; twice returns both.
    toggleFullscreenAction(m_uiState, window);
    EXPECT_TRUE(m_uiState.state().isFullscreen);
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_FALSE(m_bar->minimizeButton().isVisible());
    toggleFullscreenAction(m_uiState, window);
    EXPECT_FALSE(m_uiState.state().isFullscreen);
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_TRUE(m_bar->minimizeButton().isVisible());

    // A window of fixed size cannot grow: the action only restores it.
    window.setFixedSize(800, TitleBar::barHeight);
    maximizeRestoreAction(window);
    EXPECT_FALSE(window.isMaximized());
}

// Leaving full screen must return to the state held on entry. A maximised window that came back at
// normal size would fail the second case.
TEST_F(TitleBarTest, fullScreenAndBackRestoresWhatWasThereBefore)
{
    QWidget& window = *m_bar;
    struct Case {
        const char* name;
        bool maximized;
    };
    // Each pass sets its own starting state, so the second does not depend on how the first ended.
    for (const Case c : {Case{"normal", false}, Case{"maximised", true}}) {
        SCOPED_TRACE(c.name);
        if (c.maximized) {
            window.showMaximized();
        } else {
            window.showNormal();
        }
        toggleFullscreenAction(m_uiState, window);
        EXPECT_TRUE(window.isFullScreen());
        toggleFullscreenAction(m_uiState, window);
        EXPECT_FALSE(window.isFullScreen());
        EXPECT_EQ(window.isMaximized(), c.maximized);
    }
}

TEST_F(TitleBarTest, onlyTheMiddlePartMovesTheWindowAndADoubleClickThereMaximizes)
{
    const int middle = TitleBar::barHeight / 2;
    // 88 px from the left, which is past the application icon and on the title text.
    const QPoint title(48 + 40, middle);
    struct Case {
        const char* name;
        QPoint at;
        bool moves;
    };
    const Case cases[] = {
        {"the application icon", QPoint(10, middle), false},
        {"the title text", title, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_bar->isMoveArea(c.at), c.moves);
        // Starting from the normal size makes the maximised state afterwards the result of this
        // double click alone.
        m_bar->showNormal();
        QTest::mouseDClick(m_bar.get(), Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_EQ(m_bar->isMaximized(), c.moves);
    }
    EXPECT_FALSE(m_bar->isMoveArea(m_bar->closeButton().geometry().center()));
    // A second double click on the title restores the window.
    QTest::mouseDClick(m_bar.get(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_FALSE(m_bar->isMaximized());
    m_uiState.toggleFullscreen();
    EXPECT_FALSE(m_bar->isMoveArea(title));
}

// A click on close only calls the hook, and the bar stays visible. Ending the application is left
// to whoever supplied the hook.
TEST_F(TitleBarTest, closeGoesThroughTheShutdownHook)
{
    QTest::mouseClick(&m_bar->closeButton(), Qt::LeftButton);
    EXPECT_EQ(m_closeRequests, 1);
    EXPECT_TRUE(m_bar->isVisible());
}

} // namespace
} // namespace qrw
