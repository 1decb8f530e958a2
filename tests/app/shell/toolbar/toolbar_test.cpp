/*
 * Drives the toolbar through its buttons and its state holders, and checks which buttons show,
 * what they are called, how they are coloured and what a press does. Most tests change a holder or
 * click a button and then read the toolbar's own accessors, with the fixture's counters standing
 * in for the application. Animation is stepped by setting its time, so widths can be checked at
 * exact moments. The later tests cover keyboard focus, the end of subscriptions and the icon
 * fonts.
 */
#include "toolbar_fixture.h"

#include "count_badge.h"
#include "shortcut_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>

namespace qrw {
namespace {

using test::settle;
using ::testing::ElementsAreArray;

class ToolbarTest : public ::testing::Test, public test::ToolbarFixture {};

// In display order. The first three belong to the group for reference frames, and the overlay
// buttons are inserted right after them. Logs and fullscreen are missing because tests append
// them, logs only when logging is on.
const std::vector<QString> alwaysShown = {
    "Select Source",         "Save Reference Frame", "Open Reference Frame Browser",
    "Toggle Rectangle Mask", "Toggle Alpha Grid",    "Toggle False Color",
    "Toggle Timecode",       "Toggle Metadata",      "Toggle Color Filter Menu",
    "Toggle Settings",
};

// With logging on the list has 10 + 2 = 12 entries, and 11 with it off. The whole list is
// compared, so a button in the wrong place fails as well as a missing one.
TEST_F(ToolbarTest, startsWithoutTheOverlayAndResetButtonsAndShowsLogsOnlyWithLogging)
{
    for (bool logging : {true, false}) {
        SCOPED_TRACE(logging ? "logging on" : "logging off");
        m_settings.update([logging](AppSettings& s) { s.enableLogging = logging; });
        std::vector<QString> expected = alwaysShown;
        if (logging) {
            expected.push_back("Toggle Logs");
        }
        expected.push_back("Toggle Fullscreen");
        EXPECT_THAT(m_toolbar->shownLabels(), ElementsAreArray(expected));
    }
    EXPECT_EQ(m_toolbar->collapseButton().fields().label, "Toggle Toolbar");
    EXPECT_EQ(m_toolbar->collapseButton().tooltipText(), "Toggle Toolbar [F1]");
    EXPECT_EQ(m_toolbar->button(ToolbarButton::captureStill).tooltipText(), "Save Reference Frame [Q]");
    // A shortcut is shown in square brackets after the label, so an opening bracket would mean
    // that a key had been assigned.
    EXPECT_FALSE(m_toolbar->button(ToolbarButton::resetMask).tooltipText().contains('[')) << "Reset Mask has no key";
    EXPECT_EQ(m_toolbar->stillGroupColor(), withOpacity(colorPanel, 0.3));
}

TEST_F(ToolbarTest, anActiveOverlayShowsItsButtonsOnABluishGroup)
{
    struct Case {
        OverlayMode mode;
        std::vector<QString> overlayButtons;
    };
    const Case cases[] = {
        {OverlayMode::splitVertical, {"Disable Overlay", "Split Horizontal", "Flip Overlay Side"}},
        {OverlayMode::splitHorizontal, {"Disable Overlay", "Split Vertical", "Flip Overlay Side"}},
        {OverlayMode::opacity, {"Disable Overlay"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        m_overlay.setMode(c.mode);
        m_overlay.setActive(true);
        // Builds the expected order by splicing the overlay buttons in behind the third label.
        std::vector<QString> expected(alwaysShown.begin(), alwaysShown.begin() + 3);
        expected.insert(expected.end(), c.overlayButtons.begin(), c.overlayButtons.end());
        expected.insert(expected.end(), alwaysShown.begin() + 3, alwaysShown.end());
        expected.push_back("Toggle Logs");
        expected.push_back("Toggle Fullscreen");
        EXPECT_THAT(m_toolbar->shownLabels(), ElementsAreArray(expected));
        EXPECT_EQ(m_toolbar->stillGroupColor(), withOpacity(colorDeepBlue, 0.3));
        // Each shown button takes 45 px. The split modes have 12 + 3 = 15 buttons, which makes 675
        // px plus the badge's overhang, and opacity has 13, which makes 585 px plus the same.
        EXPECT_EQ(m_toolbar->rowWidth(), (12 + static_cast<int>(c.overlayButtons.size())) * 45 + CountBadge::overhang);
        const IconActionButton& disable = m_toolbar->button(ToolbarButton::disableOverlay);
        EXPECT_EQ(disable.iconColor(), Toolbar::kErrorRed);
    }
    // Disabling removes the button that was just pressed, and the group colour returns to the
    // plain panel.
    click(ToolbarButton::disableOverlay);
    EXPECT_FALSE(m_overlay.active());
    EXPECT_FALSE(m_toolbar->isShown(ToolbarButton::disableOverlay));
    EXPECT_EQ(m_toolbar->stillGroupColor(), withOpacity(colorPanel, 0.3));
}

// Label and icon describe the mode to come, while the flip icon follows the current one. Opacity
// is treated like the vertical split, so a press leads to horizontal.
TEST_F(ToolbarTest, theSplitButtonNamesTheModeAPressSwitchesTo)
{
    struct Case {
        OverlayMode mode;
        QString label;
        std::uint32_t icon;
        std::uint32_t flipIcon;
        OverlayMode afterPress;
    };
    const Case cases[] = {
        {OverlayMode::splitVertical, "Split Horizontal", 60250, 58925, OverlayMode::splitHorizontal},
        {OverlayMode::splitHorizontal, "Split Vertical", 60257, 58931, OverlayMode::splitVertical},
        // Only the shortcut goes from opacity to vertical.
        {OverlayMode::opacity, "Split Horizontal", 60250, 58925, OverlayMode::splitHorizontal},
    };
    m_overlay.setActive(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // A press changes the mode, so each case sets it anew.
        m_overlay.setMode(c.mode);
        const IconActionButton& split = m_toolbar->button(ToolbarButton::splitDirection);
        EXPECT_EQ(split.fields().label, c.label);
        EXPECT_EQ(static_cast<std::uint32_t>(split.glyph().codePoint), c.icon);
        EXPECT_EQ(static_cast<std::uint32_t>(m_toolbar->button(ToolbarButton::flipSide).glyph().codePoint), c.flipIcon);
        m_toolbar->button(ToolbarButton::splitDirection).click();
        EXPECT_EQ(m_overlay.mode(), c.afterPress);
    }
}

// The rectangle is given by its edges, from one third to two thirds of the frame: 3840 x 2160
// gives 1280 to 2560 across and 720 to 1440 down. Slot 0 is preferred and slot 1 steps in when
// slot 0 has no usable size. If neither will do, or the textures are not initialised, 1920 x 1080
// is assumed, giving 640, 360, 1280, 720.
TEST_F(ToolbarTest, resetMaskTakesTheCentreThirdOfTheCurrentFrame)
{
    using Size = std::optional<std::pair<double, double>>;
    struct Case {
        const char* name;
        bool texturesInitialized;
        Size slot0;
        Size slot1;
        MaskState::Rect expected;
    };
    const Case cases[] = {
        {"live 3840x2160", true, {{3840, 2160}}, {{1280, 720}}, {1280, 720, 2560, 1440}},
        {"no frame yet", true, {{0, 0}}, {{0, 0}}, {640, 360, 1280, 720}},
        {"slots not registered", false, {{3840, 2160}}, std::nullopt, {640, 360, 1280, 720}},
        {"registry gone", true, std::nullopt, std::nullopt, {640, 360, 1280, 720}},
        {"only a still", true, {{1280, 0}}, {{1280, 720}}, {1280.0 / 3, 240, 2560.0 / 3, 480}},
        {"a still of one line", true, {{0, 0}}, {{1280, 1}}, {640, 360, 1280, 720}},
        {"odd size", true, {{100, 50}}, std::nullopt, {100.0 / 3, 50.0 / 3, 200.0 / 3, 100.0 / 3}},
    };
    // The reset button appears only with the mask on. This click also sends a rectangle and a
    // render event, which is why both records are cleared in the loop.
    click(ToolbarButton::mask);
    ASSERT_TRUE(m_toolbar->isShown(ToolbarButton::resetMask));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_uiState.setTexturesInitialized(c.texturesInitialized);
        m_slot0 = c.slot0;
        m_slot1 = c.slot1;
        m_sent.clear();
        m_renderEvents = 0;
        click(ToolbarButton::resetMask);
        EXPECT_EQ(m_mask.rect(), c.expected);
        ASSERT_EQ(m_sent.size(), 1u);
        EXPECT_EQ(m_sent[0].rect, maskRectOf(c.expected));
        // A reset keeps the mask active and sends exactly one rectangle and one render event for
        // each press.
        EXPECT_TRUE(m_sent[0].active);
        EXPECT_EQ(m_renderEvents, 1);
    }
}

// One fatal and three errors make 4, and the warning is left out. The error texts differ, so the
// logger's handling of repeats plays no part in the count. Opening the panel hides the badge.
TEST_F(ToolbarTest, theLogsBadgeCountsErrorsAndFatalsSinceTheLogsWereOpened)
{
    m_logger.addEntry("broken", LogServices::main, nullptr, LogLevel::fatal);
    m_logger.addEntry("slow", LogServices::main, nullptr, LogLevel::warning);
    for (int i = 0; i < 3; ++i) {
        m_logger.addEntry("failed " + std::to_string(i), LogServices::main, nullptr, LogLevel::error);
    }
    settle();
    EXPECT_TRUE(m_toolbar->logsBadge().isBadgeShown());
    EXPECT_EQ(m_toolbar->logsBadge().badgeText(), "4");

    click(ToolbarButton::logs);
    EXPECT_TRUE(m_uiState.state().showLogs);
    EXPECT_FALSE(m_toolbar->logsBadge().isBadgeShown());
    EXPECT_TRUE(m_toolbar->button(ToolbarButton::logs).fields().active.value_or(false));
}

// An open menu takes precedence: its active colour wins even when a filter is on. Amber appears
// only with the menu closed, and either setting is enough for it.
TEST_F(ToolbarTest, theColorFilterButtonIsAmberWhileTheLutOrAFilterAltersThePicture)
{
    struct Case {
        bool lut;
        bool filter;
        bool menuOpen;
        QColor expected;
    };
    const Case cases[] = {
        {false, false, false, Qt::white},
        {true, false, false, Toolbar::kFilterOnColor},
        {false, true, false, Toolbar::kFilterOnColor},
        {true, true, true, colorActiveIcon},
        {false, false, true, colorActiveIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lut << c.filter << c.menuOpen);
        m_settings.update([&c](AppSettings& s) {
            s.lutEnabled = c.lut;
            s.colorFilterEnabled = c.filter;
        });
        m_uiState.toggleFilterMenu(c.menuOpen);
        EXPECT_EQ(m_toolbar->button(ToolbarButton::colorFilter).iconColor(), c.expected);
    }
}

// All cases run on one toolbar, so views opened earlier stay open. The check before the click
// shows that no earlier button already caused the change, and the counts of exactly 1 show that
// none causes it twice.
TEST_F(ToolbarTest, eachButtonRunsItsActionAndShowsItsViewAsActive)
{
    struct Case {
        ToolbarButton button;
        std::function<bool(ToolbarFixture&)> changed;
    };
    const Case cases[] = {
        {ToolbarButton::selectSource, [](ToolbarFixture& t) { return t.m_selectCalls == 1; }},
        {ToolbarButton::captureStill, [](ToolbarFixture& t) { return t.m_captureCalls == 1; }},
        {ToolbarButton::frameBrowser, [](ToolbarFixture& t) { return t.m_uiState.state().showFrameBrowser; }},
        {ToolbarButton::mask,
         [](ToolbarFixture& t) {
             return t.m_mask.active() && t.m_sent.size() == 1 && t.m_sent[0].active && t.m_renderEvents == 1;
         }},
        {ToolbarButton::alphaGrid, [](ToolbarFixture& t) { return t.m_overlay.alphaGrid(); }},
        {ToolbarButton::falseColor, [](ToolbarFixture& t) { return t.m_overlay.falseColor(); }},
        {ToolbarButton::timecode, [](ToolbarFixture& t) { return t.m_uiState.state().showTimecode; }},
        {ToolbarButton::metadata, [](ToolbarFixture& t) { return t.m_uiState.state().showMetadata; }},
        {ToolbarButton::colorFilter, [](ToolbarFixture& t) { return t.m_uiState.state().showFilterMenu; }},
        {ToolbarButton::settings, [](ToolbarFixture& t) { return t.m_uiState.state().showSettings; }},
        {ToolbarButton::logs, [](ToolbarFixture& t) { return t.m_uiState.state().showLogs; }},
        {ToolbarButton::fullscreen, [](ToolbarFixture& t) { return t.m_fullscreenCalls == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(m_toolbar->button(c.button).fields().label.toStdString());
        EXPECT_FALSE(c.changed(*this));
        click(c.button);
        EXPECT_TRUE(c.changed(*this));
        const auto& fields = m_toolbar->button(c.button).fields();
        // Buttons that only start something carry no active state, and for those there is no
        // colour to check.
        if (fields.active) {
            EXPECT_TRUE(*fields.active);
            EXPECT_EQ(m_toolbar->button(c.button).iconColor(), colorActiveIcon);
        }
    }
    // This label follows the state: the browser was opened in the loop, so the button now offers
    // to close it.
    EXPECT_EQ(m_toolbar->button(ToolbarButton::frameBrowser).fields().label, "Close Reference Frame Browser");

    // A busy capture shows the spinner and takes no second press.
    m_stills.setBusy(true);
    EXPECT_TRUE(m_toolbar->button(ToolbarButton::captureStill).isBusy());
    click(ToolbarButton::captureStill);
    // Still 1 from the loop, so the click on the busy button was swallowed.
    EXPECT_EQ(m_captureCalls, 1);
    m_stills.setBusy(false);
    EXPECT_FALSE(m_toolbar->button(ToolbarButton::captureStill).isBusy());
}

// The state flips at once and only the width follows over time. The row's width is its full width
// times a factor that runs from 1 to 0 on collapse.
TEST_F(ToolbarTest, collapsingShrinksTheRowInAHundredMillisecondsOnTheCurve)
{
    // Twelve buttons, the badge reaching 2 px past the logs button.
    const int fullWidth = m_toolbar->rowWidth();
    ASSERT_EQ(fullWidth, 12 * 45 + CountBadge::overhang);
    // Expanded, the box behind the collapse button is transparent; collapsed, it takes the panel
    // colour.
    EXPECT_EQ(m_toolbar->boxColor(), QColor(Qt::transparent));

    m_toolbar->collapseButton().click();
    QVariantAnimation& animation = m_toolbar->widthAnimation();
    EXPECT_FALSE(m_uiState.state().isToolbarExpanded);
    ASSERT_EQ(animation.state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation.duration(), 100);
    EXPECT_EQ(m_toolbar->boxColor(), withOpacity(colorPanel, 0.4));
    EXPECT_EQ(m_toolbar->collapseButton().glyph().name, icons::toolbarExpand.name);

    struct Step {
        int ms;
        double factor;
    };
    // The curve (0.42, 0), (0.58, 1) is symmetric about its middle and slow at both ends.
    for (const Step& step : {Step{50, 0.5}, Step{25, 1.0 - 0.1291}, Step{75, 0.1291}}) {
        animation.setCurrentTime(step.ms);
        EXPECT_NEAR(m_toolbar->widthFactor(), step.factor, 0.002) << step.ms << " ms";
    }
    // Turning back half-way starts from where the row is.
    animation.setCurrentTime(50);
    m_toolbar->collapseButton().click();
    EXPECT_NEAR(m_toolbar->widthFactor(), 0.5, 0.002);
    // The new run starts at the current factor of about 0.5. Starting from 0 would make the row
    // jump.
    EXPECT_EQ(animation.startValue().toDouble(), m_toolbar->widthFactor());
    animation.setCurrentTime(100);
    EXPECT_EQ(m_toolbar->rowWidth(), fullWidth);

    m_uiState.toggleToolbar(false);
    animation.setCurrentTime(100);
    EXPECT_EQ(m_toolbar->rowWidth(), 0);
    // What remains is the width of the collapse button alone.
    EXPECT_EQ(m_toolbar->width(), 45);
}

// Showing, hiding or relabelling buttons must not pull the focus away, whether it sits outside the
// toolbar or on one of its buttons. Every change is followed by a check, so a failure names the
// step that caused it.
TEST_F(ToolbarTest, rebuildsLeaveTheKeyboardFocusWhereItIs)
{
    auto* outside = new QLineEdit(&m_window);
    outside->move(10, 300);
    outside->show();
    // A widget can have the focus only in the active window.
    QApplication::setActiveWindow(&m_window);
    IconActionButton& timecode = m_toolbar->button(ToolbarButton::timecode);
    const std::function<void()> changes[] = {
        [this] { m_overlay.setActive(true); },
        [this] { m_logger.addEntry("failed", LogServices::main, nullptr, LogLevel::error); },
        [this] { m_uiState.toggleTimecode(); },
        [this] { m_mask.toggleActive(); },
        [this] { m_settings.update([](AppSettings& s) { s.enableLogging = !s.enableLogging; }); },
        [this] { m_stills.setBusy(true); },
    };
    // Three of the changes are toggles, so the second pass runs them in the other direction:
    // timecode, mask and logging.
    for (QWidget* focused : {static_cast<QWidget*>(outside), static_cast<QWidget*>(&timecode)}) {
        m_uiState.toggleToolbar(true);
        m_toolbar->widthAnimation().setCurrentTime(100);
        focused->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(focused->hasFocus());
        for (std::size_t i = 0; i < std::size(changes); ++i) {
            changes[i]();
            settle();
            EXPECT_TRUE(focused->hasFocus())
                << "change " << i << " moved the focus to "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        }
    }
}

// Focus moves to the collapse button as soon as collapsing begins, before the animation has run.
// Once the row is closed its buttons must drop out of the tab order, and expanding has to put them
// back.
TEST_F(ToolbarTest, aCollapsedRowGivesUpTheFocusAndIsOutOfTheTabChain)
{
    QApplication::setActiveWindow(&m_window);
    m_toolbar->button(ToolbarButton::settings).setFocus(Qt::TabFocusReason);
    settle();
    m_uiState.toggleToolbar(false);
    EXPECT_TRUE(m_toolbar->collapseButton().hasFocus());
    m_toolbar->widthAnimation().setCurrentTime(100);
    settle();
    // Tab from the collapse button never lands on a button nobody sees.
    for (int i = 0; i < 20; ++i) {
        // The key goes to whatever has the focus now, so each press continues from where the last
        // one landed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        for (std::size_t b = 0; b < kToolbarButtonCount; ++b) {
            EXPECT_NE(focused, &m_toolbar->button(static_cast<ToolbarButton>(b))) << "tab " << i;
        }
    }
    m_uiState.toggleToolbar(true);
    m_toolbar->widthAnimation().setCurrentTime(100);
    settle();
    m_toolbar->collapseButton().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&m_toolbar->collapseButton(), Qt::Key_Tab);
    // After expanding, the first stop behind the collapse button is the first button of the row.
    EXPECT_TRUE(m_toolbar->button(ToolbarButton::selectSource).hasFocus());
}

// The toolbar is the only subscriber to both events in this fixture, so the counts go from one to
// zero. It also carries error notices to the message bars, and without it a logged error brings up
// no bar.
TEST_F(ToolbarTest, endsItsSubscriptionsWhenItGoesAway)
{
    EXPECT_EQ(m_events.errorLogged.handlerCount(), 1u);
    EXPECT_EQ(m_events.errorNotice.handlerCount(), 1u);
    delete m_toolbar;
    // Keeps the fixture's destructor from deleting the toolbar twice.
    m_toolbar = nullptr;
    EXPECT_EQ(m_events.errorLogged.handlerCount(), 0u);
    EXPECT_EQ(m_events.errorNotice.handlerCount(), 0u);
    // Nothing of the toolbar runs on later changes.
    m_overlay.setActive(true);
    m_mask.toggleActive();
    m_stills.setBusy(true);
    m_uiState.toggleTimecode();
    m_settings.update([](AppSettings& s) { s.lutEnabled = true; });
    m_logger.addEntry("failed", LogServices::main, nullptr, LogLevel::error);
    EXPECT_EQ(m_bars->current(), nullptr);
}

// A code point absent from its font would show as an empty box or a substitute, which no label or
// colour check would notice.
TEST(ToolbarIcons, everyButtonGlyphIsInItsFont)
{
    test::ToolbarFixture fixture;
    Toolbar& toolbar = *fixture.m_toolbar;
    // Both looks of the buttons whose glyph follows the state.
    std::vector<IconGlyph> glyphs;
    const auto collect = [&] {
        glyphs.push_back(toolbar.collapseButton().glyph());
        for (std::size_t i = 0; i < kToolbarButtonCount; ++i) {
            glyphs.push_back(toolbar.button(static_cast<ToolbarButton>(i)).glyph());
        }
    };
    collect();
    // These three changes switch the split, flip, collapse and fullscreen buttons before the
    // second collection. Glyphs that did not change are merely checked twice.
    fixture.m_overlay.setMode(OverlayMode::splitHorizontal);
    fixture.m_uiState.toggleToolbar(false);
    fixture.m_uiState.toggleFullscreen();
    collect();
    for (const IconGlyph& glyph : glyphs) {
        const QFont font(glyph.family.toString());
        EXPECT_TRUE(QFontMetrics(font).inFontUcs4(glyph.codePoint))
            << std::string(glyph.name) << " " << static_cast<std::uint32_t>(glyph.codePoint);
    }
}

} // namespace
} // namespace qrw
