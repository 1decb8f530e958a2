#include "main_screen.h"

#include "placeholder_view.h"

#include "app_events.h"
#include "app_settings_notifier.h"
#include "toolbar_strip.h"
#include "ui_state_notifier.h"
#include "app/core/views/widget_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <ostream>
#include <string>

namespace qrw {
namespace {

using test::settle;

// A view with a text field, so focus and Tab have somewhere to go.
QWidget* fieldView(const QString& name, QSize size, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(name);
    auto* layout = new QVBoxLayout(view);
    auto* field = new QLineEdit(view);
    // The field's name comes from the view's, "settings" giving "settingsField", so the focus
    // tests can tell from the focused widget which view it belongs to.
    field->setObjectName(name + "Field");
    layout->addWidget(field);
    // The minimum keeps a layout from squeezing the view below the size that the tests expect of
    // it.
    view->setMinimumSize(size);
    view->resize(size);
    return view;
}

MainScreenViews::Factory fieldFactory(const QString& name, QSize size)
{
    // Name and size are captured by value, because the factory runs later, when the screen is
    // built and these arguments are gone.
    return [name, size](QWidget* parent) { return fieldView(name, size, parent); };
}

// A view that asks for a height: the grid sizes the lower rows by it.
QWidget* sizedView(const QString& name, int height, QWidget* parent)
{
    // A width of 0 leaves the width to the grid, so only the height is asked for.
    auto* view = new PlaceholderView(name, {0, height}, 0.0, parent);
    view->setObjectName(name);
    return view;
}

// The screen is declared last and so destroyed first, while the notifiers and events it refers to
// still exist.
class MainScreenTest : public ::testing::Test {
protected:
    // One height for all slots and the square scope makes the rows easy to work out: the upper row
    // gets the window's height less 150 for each lower row.
    static constexpr int slotHeight = 150;

    MainScreenTest() : m_ui(m_events)
    {
        test::widgetApp();
        m_ui.setAppState(AppState::main);
    }

    // Can be called more than once in a test. The new screen is complete before the old one is
    // deleted by the assignment, and references into the old one are dangling from then on.
    MainScreen& build(QSize size, QSize toolbarSize = {300, 45}, MainScreenViews::Factory logs = {})
    {
        MainScreenViews views;
        views.picture = fieldFactory("picture", {10, 10});
        views.waveformSlot = [](int slot, QWidget* parent) {
            return sizedView(QStringLiteral("slot%1").arg(slot), slotHeight, parent);
        };
        views.squareScope = [](QWidget* parent) { return sizedView("square", slotHeight, parent); };
        views.toolbar = [toolbarSize](QWidget* parent) {
            auto* toolbar = new QWidget(parent);
            toolbar->setFixedSize(toolbarSize);
            return toolbar;
        };
        views.settingsPanel = fieldFactory("settings", {250, 300});
        views.colorFilterMenu = fieldFactory("filter", {350, 300});
        views.metadataPanel = fieldFactory("metadata", {400, 300});
        // Like the logs panel, as wide as its strip gives it, up to its width.
        views.logsPanel = logs ? std::move(logs) : [](QWidget* parent) {
            // A minimum width of 0 lets a narrow window squeeze this view, which the fixed minimum
            // of the other panels would prevent.
            QWidget* view = fieldView("logs", {0, 300}, parent);
            view->setMaximumWidth(sidePanelWidth(SidePanel::logs));
            return view;
        };
        views.stillsBrowser = fieldFactory("stills", {10, 100});
        m_screen = std::make_unique<MainScreen>(m_ui, m_settings, std::move(views));
        m_screen->resize(size);
        m_screen->show();
        // Focus checks need an active window; without one, hasFocus() stays false.
        QApplication::setActiveWindow(m_screen.get());
        settle();
        return *m_screen;
    }

    // Every strip's animation to its end, then the layouts.
    void finishAnimations()
    {
        for (AnimatedStrip* strip : m_screen->findChildren<AnimatedStrip*>()) {
            QVariantAnimation& animation = strip->animation();
            if (animation.state() == QAbstractAnimation::Running) {
                // Setting the time to the full duration applies the end value and stops the
                // animation at once, so no test spends the real 200 ms. Strips at rest are left
                // out, as they have no end to reach.
                animation.setCurrentTime(animation.duration());
            }
        }
        settle();
    }

    void setLogging(bool enabled)
    {
        m_settings.update([enabled](AppSettings& settings) { settings.enableLogging = enabled; });
    }

    AppEvents m_events;
    UIStateNotifier m_ui;
    AppSettingsNotifier m_settings;
    std::unique_ptr<MainScreen> m_screen;
};

// Widths are whole pixels, unlike in the layout test, since these are the geometries of real
// widgets.
struct GridCase {
    std::string name;
    QSize size;
    bool narrow;
    // Each cell's view, x, width and row: -1 the upper row, then the lower rows from the top.
    std::vector<std::tuple<const char*, int, int, int>> cells;
};

void PrintTo(const GridCase& c, std::ostream* os)
{
    *os << c.name;
}

class MainScreenGridTest : public MainScreenTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(MainScreenGridTest, placesTheScopesForTheWindowAspect)
{
    const GridCase& c = GetParam();
    MainScreen& screen = build(c.size);
    EXPECT_EQ(screen.isNarrowLayout(), c.narrow);
    const int rows = c.narrow ? 2 : 1;
    // In the narrow window of 1000 x 800 this is 800 - 2 * 150 = 500.
    const int upperHeight = c.size.height() - rows * slotHeight;
    EXPECT_EQ(screen.pictureColumn()->parentWidget()->geometry().height(), upperHeight);
    for (const auto& [name, x, width, row] : c.cells) {
        const QWidget* cell = screen.findChild<QWidget*>(name);
        ASSERT_NE(cell, nullptr) << name;
        // Row -1 starts at 0 and has the upper row's height. Lower rows follow below it: row 1 of
        // the narrow window starts at 500 + 150 = 650.
        EXPECT_EQ(cell->geometry(),
                  QRect(x, row < 0 ? 0 : upperHeight + row * slotHeight, width, row < 0 ? upperHeight : slotHeight))
            << name;
    }
}

// The edges are rounded, not the widths. A third of 1280 is 426.67, so the edges lie at 0, 427,
// 853 and 1280 and the middle slot is 426 wide beside two of 427. Rounding each width would leave
// a gap or an overlap.
INSTANTIATE_TEST_SUITE_P(
    Windows, MainScreenGridTest,
    ::testing::Values(
        GridCase{"wide",
                 {1280, 720},
                 false,
                 {{"square", 853, 427, -1}, {"slot0", 0, 427, 0}, {"slot1", 427, 426, 0}, {"slot2", 853, 427, 0}}},
        GridCase{"narrow",
                 {1000, 800},
                 true,
                 {{"slot0", 0, 500, 0}, {"slot1", 500, 500, 0}, {"slot2", 0, 500, 1}, {"square", 500, 250, 1}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MainScreenTest, laysOutAgainWhenTheWindowOrACellChangesSize)
{
    MainScreen& screen = build({1280, 720});
    screen.resize(1000, 800);
    settle();
    EXPECT_TRUE(screen.isNarrowLayout());
    EXPECT_EQ(screen.findChild<QWidget*>("square")->geometry(), QRect(500, 800 - slotHeight, 250, slotHeight));
    screen.resize(1600, 900);
    settle();
    EXPECT_FALSE(screen.isNarrowLayout());
    // Two thirds of 1600 are 1066.67, rounded to 1067.
    EXPECT_EQ(screen.findChild<QWidget*>("square")->geometry().x(), 1067);
    // A slot that asks for more height takes it from the upper row.
    QWidget* slot = screen.findChild<QWidget*>("slot1");
    // The row takes the height of its most demanding cell. With 200 for slot 1 the upper row keeps
    // 900 - 200 = 700, and the slot runs from 533 to 1067, a width of 534.
    slot->setMinimumHeight(200);
    settle();
    EXPECT_EQ(slot->geometry(), QRect(533, 700, 534, 200));
    EXPECT_EQ(screen.pictureColumn()->parentWidget()->height(), 700);
}

// Both actions are functions because the cases are made before any screen exists. The strip is
// looked up once the test has built one.
struct StripCase {
    std::string name;
    std::function<void(UIStateNotifier&)> change;
    std::function<AnimatedStrip&(MainScreen&)> strip;
    QSize endSize;
};

void PrintTo(const StripCase& c, std::ostream* os)
{
    *os << c.name;
}

class MainScreenStripTest : public MainScreenTest, public ::testing::WithParamInterface<StripCase> {};

TEST_P(MainScreenStripTest, growsToItsSizeAndShrinksToNothing)
{
    const StripCase& c = GetParam();
    MainScreen& screen = build({1600, 900});
    AnimatedStrip& strip = c.strip(screen);
    // The same toggle opens the strip here and closes it further down, so the change has to be one
    // that reverses itself.
    c.change(m_ui);
    finishAnimations();
    EXPECT_EQ(strip.size(), c.endSize);
    c.change(m_ui);
    // It shrinks from its full size, drawn all the way down.
    EXPECT_EQ(strip.progress(), 1.0);
    if (strip.content()) {
        EXPECT_TRUE(strip.content()->isVisible());
    }
    finishAnimations();
    EXPECT_EQ(strip.height(), 0);
    if (strip.content()) {
        // Hiding the content matters beyond its looks: a widget that is visible in a strip of no
        // height could still take the focus.
        EXPECT_FALSE(strip.content()->isVisible());
    }
}

AnimatedStrip& panel(MainScreen& screen, SidePanel which)
{
    return screen.sidePanel(which);
}

// The panels end at their own width, with the logs capped at 500. The timecode and the stills
// browser lie in the picture column, which with no panel open is two thirds of 1600, so 1067 wide.
INSTANTIATE_TEST_SUITE_P(
    Flags, MainScreenStripTest,
    ::testing::Values(StripCase{"settings",
                                [](UIStateNotifier& ui) { ui.toggleSettings(); },
                                [](MainScreen& s) -> AnimatedStrip& { return panel(s, SidePanel::settings); },
                                {250, 300}},
                      StripCase{"colorFilterMenu",
                                [](UIStateNotifier& ui) { ui.toggleFilterMenu(); },
                                [](MainScreen& s) -> AnimatedStrip& { return panel(s, SidePanel::colorFilterMenu); },
                                {350, 300}},
                      StripCase{"metadata",
                                [](UIStateNotifier& ui) { ui.toggleMetadata(); },
                                [](MainScreen& s) -> AnimatedStrip& { return panel(s, SidePanel::metadata); },
                                {400, 300}},
                      StripCase{"logs",
                                [](UIStateNotifier& ui) { ui.toggleLogs(); },
                                [](MainScreen& s) -> AnimatedStrip& { return panel(s, SidePanel::logs); },
                                {500, 300}},
                      // The timecode stand-in is 50 high; the strip follows the column's width.
                      StripCase{"timecode",
                                [](UIStateNotifier& ui) { ui.toggleTimecode(); },
                                [](MainScreen& s) -> AnimatedStrip& { return s.timecodeStrip(); },
                                {1067, 50}},
                      StripCase{"stillsBrowser",
                                [](UIStateNotifier& ui) { ui.toggleFrameBrowser(); },
                                [](MainScreen& s) -> AnimatedStrip& { return s.stillsBrowserStrip(); },
                                {1067, 100}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MainScreenTest, collapsingTheToolbarGivesItsSpacerToThePicture)
{
    MainScreen& screen = build({1600, 900});
    // Measured before the toggle, so the check at the end can ask for a gain of exactly the
    // spacer's height.
    const int pictureHeight = screen.pictureView()->height();
    EXPECT_EQ(screen.toolbarSpacer().height(), MainScreen::toolbarSpacerHeight);
    m_ui.toggleToolbar();
    // Half of the 200 ms, where the height has to lie strictly between its two ends. A collapse
    // without animation would show 0 here.
    screen.toolbarSpacer().animation().setCurrentTime(100);
    settle();
    const int halfway = screen.toolbarSpacer().height();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, MainScreen::toolbarSpacerHeight);
    finishAnimations();
    EXPECT_EQ(screen.toolbarSpacer().height(), 0);
    EXPECT_EQ(screen.pictureView()->height(), pictureHeight + MainScreen::toolbarSpacerHeight);
}

// At 1280 x 720 the expanded toolbar reaches over the side panels' titles.
TEST_F(MainScreenTest, theSidePanelsStandBelowTheExpandedToolbarAndRiseWhenItCollapses)
{
    MainScreen& screen = build({1280, 720}, {1000, 45});
    m_ui.toggleSettings(true);
    finishAnimations();
    const auto panelTop = [&] { return screen.sidePanel(SidePanel::settings).mapTo(&screen, QPoint(0, 0)).y(); };
    const QRect toolbar = screen.toolbarStrip().geometry();
    // The test means something only if toolbar and panel overlap sideways. The upper row ends at
    // 853 and the panel is 250 wide, so its left edge is near 603, well within reach of a toolbar
    // of 1000.
    ASSERT_GT(toolbar.right(), screen.sidePanel(SidePanel::settings).mapTo(&screen, QPoint(0, 0)).x());
    EXPECT_EQ(panelTop(), MainScreen::toolbarSpacerHeight);
    EXPECT_GT(panelTop(), toolbar.bottom());

    // Both spacers follow the one flag on the same curve.
    m_ui.toggleToolbar();
    // Setting both to the same moment takes the real timers out of it, so their heights can be
    // compared exactly.
    for (AnimatedStrip* spacer : {&screen.toolbarSpacer(), &screen.sidePanelToolbarSpacer()}) {
        spacer->animation().setCurrentTime(100);
    }
    settle();
    EXPECT_EQ(screen.sidePanelToolbarSpacer().height(), screen.toolbarSpacer().height());
    EXPECT_GT(panelTop(), 0);
    EXPECT_LT(panelTop(), MainScreen::toolbarSpacerHeight);
    finishAnimations();
    EXPECT_EQ(panelTop(), 0);
    // Expanding again has to bring the panel back down, not just leave it at the top.
    m_ui.toggleToolbar();
    finishAnimations();
    EXPECT_EQ(panelTop(), MainScreen::toolbarSpacerHeight);
}

// A logs panel that would be 600 high and can be less, as the real one.
TEST_F(MainScreenTest, theLogsPanelIsNeverHigherThanTheColumnShows)
{
    const auto shrinkable = [](QWidget* parent) -> QWidget* {
        auto* view = new QWidget(parent);
        auto* layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        // The width is fixed, but the Preferred height may shrink below its 600. That is what lets
        // the column press the panel into the space it has.
        layout->addSpacerItem(new QSpacerItem(500, 600, QSizePolicy::Fixed, QSizePolicy::Preferred));
        return view;
    };
    // The upper row is 150 lower than the window: 570, 1050 and 350. Only the second has room for
    // the whole 600.
    const struct {
        QSize window;
        bool whole;
    } cases[] = {{{1280, 720}, false}, {{1600, 1200}, true}, {{1280, 500}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.width()) + "x" + std::to_string(c.window.height()));
        // The flag is still set from the case before. Clearing it first means that the new screen
        // starts with the strip closed and opens it by the toggle below.
        m_ui.toggleLogs(false);
        MainScreen& screen = build(c.window, {300, 45}, shrinkable);
        m_ui.toggleLogs(true);
        finishAnimations();
        SidePanelColumn& column = screen.sidePanels();
        const QWidget& logs = *screen.sidePanel(SidePanel::logs).content();
        // In the low windows the panel fills the visible height exactly, so it neither leaves a
        // gap nor needs the scroll bar.
        EXPECT_EQ(logs.height(), c.whole ? 600 : column.viewport()->height());
        EXPECT_LE(logs.mapTo(column.viewport(), QPoint(0, logs.height())).y(), column.viewport()->height());
        EXPECT_EQ(column.verticalScrollBar()->maximum(), 0) << "nothing to scroll for";
    }
}

TEST_F(MainScreenTest, showsTheLogsPanelOnlyWhileLoggingIsEnabled)
{
    setLogging(false);
    MainScreen& screen = build({1600, 900});
    AnimatedStrip& logs = screen.sidePanel(SidePanel::logs);
    // The flag alone doesn't open the strip. It stays set, though, so turning logging on below
    // opens the panel without another toggle, and turning it off closes it again.
    m_ui.toggleLogs(true);
    finishAnimations();
    EXPECT_EQ(logs.size(), QSize(0, 0));
    setLogging(true);
    finishAnimations();
    EXPECT_EQ(logs.size(), QSize(500, 300));
    setLogging(false);
    finishAnimations();
    EXPECT_EQ(logs.size(), QSize(0, 0));
}

TEST_F(MainScreenTest, cutsAPanelOffInsteadOfSqueezingIt)
{
    MainScreen& screen = build({1600, 900});
    AnimatedStrip& logs = screen.sidePanel(SidePanel::logs);
    m_ui.toggleLogs(true);
    logs.animation().setCurrentTime(100);
    settle();
    EXPECT_GT(logs.width(), 0);
    EXPECT_LT(logs.width(), 500);
    // The content has its full size while the strip is still narrower. Otherwise its text would
    // wrap anew on each frame of the animation.
    EXPECT_EQ(logs.content()->width(), 500);
    EXPECT_EQ(logs.content()->height(), 300);
    // Centred: the cut is shared by the top and the bottom.
    EXPECT_EQ(logs.content()->y(), (logs.height() - 300) / 2);
    // Turned back half-way, it shrinks from where it is, not from the full size.
    const double reached = logs.progress();
    m_ui.toggleLogs(false);
    EXPECT_DOUBLE_EQ(logs.animation().startValue().toDouble(), reached);
    // One millisecond in, the strip may have shrunk a little but can't have grown or vanished.
    logs.animation().setCurrentTime(1);
    EXPECT_LE(logs.progress(), reached);
    EXPECT_GT(logs.progress(), 0.0);
}

TEST_F(MainScreenTest, stacksShownPanelsAtTheRightEdgeAndScrollsThem)
{
    // The upper row is 500 - 150 = 350 high, too low for two panels of 300 each, so the column has
    // to scroll.
    MainScreen& screen = build({1600, 500});
    m_ui.toggleSettings(true);
    m_ui.toggleLogs(true);
    finishAnimations();
    const QWidget* upper = screen.pictureColumn()->parentWidget();
    const QRect settings = screen.sidePanel(SidePanel::settings).geometry();
    const QRect logs = screen.sidePanel(SidePanel::logs).geometry();
    SidePanelColumn& column = screen.sidePanels();
    // QRect::bottom() and right() name the last pixel inside, so the next panel starts at bottom()
    // + 1. The same convention explains the - 1 in the edge checks below.
    EXPECT_EQ(settings.bottom() + 1, logs.top());
    EXPECT_EQ(settings.right(), logs.right());
    EXPECT_EQ(column.mapTo(upper, QPoint(column.width() - 1, 0)).x(), upper->width() - 1);
    EXPECT_EQ(logs.right(), column.viewport()->width() - 1);
    // 600 px of panels in the 200 px above the lower row.
    EXPECT_GT(column.verticalScrollBar()->maximum(), 0);
    // Picture column and panel column share the row with nothing left between them, the scroll
    // bar's width included.
    EXPECT_EQ(screen.pictureColumn()->width(), upper->width() - column.width());
}

// In a window of 800 x 600 (568 below the title bar) a shown panel leaves
// the picture column its 320 px: the panel lies over the square scope
// instead, narrowed to the rest of the window where it is wider, and takes
// the clicks there. In a window of 1920 x 1080 every panel has its width.
TEST_F(MainScreenTest, aSidePanelLeavesThePictureColumnItsLeastWidth)
{
    struct Case {
        SidePanel panel;
        std::function<void(UIStateNotifier&, bool)> show;
    };
    const Case cases[] = {
        {SidePanel::settings, [](UIStateNotifier& ui, bool shown) { ui.toggleSettings(shown); }},
        {SidePanel::colorFilterMenu, [](UIStateNotifier& ui, bool shown) { ui.toggleFilterMenu(shown); }},
        {SidePanel::metadata, [](UIStateNotifier& ui, bool shown) { ui.toggleMetadata(shown); }},
        {SidePanel::logs, [](UIStateNotifier& ui, bool shown) { ui.toggleLogs(shown); }}};
    for (const QSize window : {QSize(800, 568), QSize(1920, 1048)}) {
        for (const Case& c : cases) {
            // At 800 px there are 480 left beside the picture's 320, so the logs panel shrinks
            // from 500 to 480 while the metadata panel keeps its 400. At 1920 px every panel is
            // narrower than the 1600 left.
            const int width = std::min(sidePanelWidth(c.panel), window.width() - kMinimumPictureColumnWidth);
            SCOPED_TRACE(testing::Message() << window.width() << " px window, panel of " << width);
            MainScreen& screen = build(window);
            c.show(m_ui, true);
            finishAnimations();
            EXPECT_GE(screen.pictureColumn()->width(), kMinimumPictureColumnWidth);
            AnimatedStrip& strip = screen.sidePanel(c.panel);
            EXPECT_EQ(strip.width(), width);
            ASSERT_NE(strip.content(), nullptr);
            // The content must have been laid out at the narrower width. Equal strip widths alone
            // would also pass with its right part cut off.
            EXPECT_EQ(strip.content()->width(), width) << "the panel is clipped";
            const QRect shown(strip.mapTo(&screen, QPoint(0, 0)), strip.size());
            const QRect picture(screen.pictureColumn()->mapTo(&screen, QPoint(0, 0)), screen.pictureColumn()->size());
            EXPECT_GE(shown.left(), picture.right() + 1) << "the panel covers the picture";
            EXPECT_TRUE(screen.rect().contains(shown)) << "the panel is cut off at the window's edge";
            // Over the square scope, the panel is on top.
            QWidget* hit = screen.childAt(shown.center());
            EXPECT_TRUE(hit != nullptr && strip.isAncestorOf(hit))
                << (hit ? hit->metaObject()->className() + (" " + hit->objectName().toStdString()) : "none");
            // Closed again so that the next screen starts without it; the flag would otherwise
            // carry over.
            c.show(m_ui, false);
        }
    }
    // Panels higher than the column: its scroll bar narrows them too.
    MainScreen& scrolled = build({800, 568});
    m_ui.toggleSettings(true);
    m_ui.toggleMetadata(true);
    m_ui.toggleLogs(true);
    finishAnimations();
    SidePanelColumn& column = scrolled.sidePanels();
    ASSERT_GT(column.verticalScrollBar()->maximum(), 0);
    const QRect columnRect(column.mapTo(&scrolled, QPoint(0, 0)), column.size());
    EXPECT_TRUE(scrolled.rect().contains(columnRect));
    EXPECT_GE(scrolled.pictureColumn()->width(), kMinimumPictureColumnWidth);
    const int room = 800 - kMinimumPictureColumnWidth - column.verticalScrollBar()->width();
    EXPECT_EQ(scrolled.sidePanel(SidePanel::logs).width(), room);
    EXPECT_EQ(scrolled.sidePanel(SidePanel::metadata).width(), sidePanelWidth(SidePanel::metadata));
    // With room beside the picture, the panel stays in its part of the row.
    MainScreen& wide = build({1600, 868});
    m_ui.toggleMetadata(true);
    finishAnimations();
    const QWidget* upper = wide.pictureColumn()->parentWidget();
    // The integer division gives 1066 where the layout rounds to 1067, so one pixel of difference
    // is allowed.
    EXPECT_NEAR(upper->width(), 1600 * 2 / 3, 1);
    EXPECT_EQ(wide.pictureColumn()->width(), upper->width() - wide.sidePanels().width());
}

TEST_F(MainScreenTest, animatesOnTheEaseInOutCurve)
{
    // The cubic Bézier (0.42, 0), (0.58, 1) solved here by bisection on x.
    const auto bezier = [](double x) {
        // One coordinate of the curve at the parameter t. The end points 0 and 1 are fixed, so
        // only the two control values are passed: 0.42 and 0.58 for x, 0 and 1 for y.
        const auto at = [](double t, double p1, double p2) {
            const double u = 1 - t;
            return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
        };
        double low = 0.0;
        double high = 1.0;
        // x grows with t, which is what makes halving the interval valid. 60 halvings go past the
        // precision of a double. For x = 0.5 the search ends at t = 0.5, and the curve gives 0.5
        // there as well.
        for (int i = 0; i < 60; ++i) {
            const double mid = (low + high) / 2;
            (at(mid, 0.42, 0.58) < x ? low : high) = mid;
        }
        return at(low, 0.0, 1.0);
    };
    MainScreen& screen = build({1600, 900});
    AnimatedStrip& spacer = screen.toolbarSpacer();
    EXPECT_EQ(spacer.animation().duration(), 200);
    m_ui.toggleToolbar();
    for (const int ms : {20, 50, 100, 150, 190}) {
        spacer.animation().setCurrentTime(ms);
        // Collapsing runs from 1 to 0, so the eased value is subtracted from 1. The tolerance
        // leaves room for an easing curve that is itself computed approximately.
        EXPECT_NEAR(spacer.progress(), 1.0 - bezier(ms / 200.0), 1e-3) << ms;
    }
}

// The closing takes 200 ms, so 100 leaves the panel half open and 200 ends it. Focus has to leave
// in both, and so already while the panel is still on screen.
struct FocusCase {
    std::string name;
    // Takes the panel away again, fully or half-way.
    int hideMs;
};

void PrintTo(const FocusCase& c, std::ostream* os)
{
    *os << c.name;
}

class MainScreenFocusTest : public MainScreenTest, public ::testing::WithParamInterface<FocusCase> {};

// The names of the widgets that Tab visits from the picture's field, round the whole chain.
std::vector<QString> tabRound(int presses)
{
    std::vector<QString> visited;
    for (int i = 0; i < presses; ++i) {
        // The key goes to whatever has the focus at that moment, so the caller must focus a widget
        // first. The starting widget is recorded only if the round comes back to it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    return visited;
}

TEST_P(MainScreenFocusTest, aHiddenPanelNeverHoldsTheFocus)
{
    const FocusCase& c = GetParam();
    MainScreen& screen = build({1600, 900});
    m_ui.toggleSettings(true);
    finishAnimations();
    auto* field = screen.findChild<QLineEdit*>("settingsField");
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // Shows first that Tab reaches the field while the panel is open. Without this, its absence
    // after closing would prove nothing.
    const std::vector<QString> shownRound = tabRound(8);
    EXPECT_NE(std::find(shownRound.begin(), shownRound.end(), "settingsField"), shownRound.end());

    field->setFocus();
    m_ui.toggleSettings(false);
    screen.sidePanel(SidePanel::settings).animation().setCurrentTime(c.hideMs);
    settle();
    EXPECT_FALSE(field->hasFocus());
    // The focus goes to the screen itself and not to a neighbouring field, so typing doesn't land
    // in some other view.
    EXPECT_EQ(QApplication::focusWidget(), &screen);
    screen.findChild<QLineEdit*>("pictureField")->setFocus();
    // Eight presses go round the short chain more than once. Besides the picture's own widgets
    // only the screen and unnamed widgets may turn up; views in closed strips may not.
    for (const QString& name : tabRound(8)) {
        EXPECT_TRUE(name.startsWith("picture") || name.isEmpty() || name == "mainScreen") << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Hiding, MainScreenFocusTest,
                         ::testing::Values(FocusCase{"halfWay", 100}, FocusCase{"fully", 200}),
                         [](const auto& info) { return info.param.name; });

struct ToolbarCase {
    std::string name;
    int toolbarWidth;
    int stripWidth;
    bool scrollBar;
};

void PrintTo(const ToolbarCase& c, std::ostream* os)
{
    *os << c.name;
}

class MainScreenToolbarTest : public MainScreenTest, public ::testing::WithParamInterface<ToolbarCase> {};

TEST_P(MainScreenToolbarTest, scrollsAWideToolbarWithABarAlongItsTop)
{
    const ToolbarCase& c = GetParam();
    // 1000 / 800 is 1.25 and so narrow. The square scope is then in a lower row, and the strip may
    // use the whole width of the window.
    MainScreen& screen = build({1000, 800}, {c.toolbarWidth, 45});
    ToolbarStrip& strip = screen.toolbarStrip();
    settle();
    EXPECT_EQ(strip.pos(), QPoint(0, 0));
    EXPECT_EQ(strip.width(), c.stripWidth);
    EXPECT_EQ(strip.scrollBar().isVisible(), c.scrollBar);
    // With or without the bar the toolbar's top is the strip's.
    EXPECT_EQ(strip.height(), 45);
    EXPECT_EQ(strip.toolbar()->mapTo(&strip, QPoint(0, 0)).y(), 0);
    if (c.scrollBar) {
        EXPECT_EQ(strip.scrollBar().geometry().top(), 0);
        EXPECT_EQ(strip.childAt(QPoint(10, 1)), &strip.scrollBar()) << "the bar lies over the toolbar";
        // A turn of an ordinary mouse wheel moves it sideways.
        QWidget* viewport = strip.toolbar()->parentWidget();
        // The wheel turns vertically, as on a mouse without a sideways wheel, and the strip has to
        // turn that into a horizontal movement.
        QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), {}, {0, -120}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        EXPECT_GT(strip.scrollBar().value(), 0);
        strip.scrollBar().setValue(strip.scrollBar().maximum());
        // Scrolled by 1400 - 1000 = 400, the toolbar's right end falls on the strip's right edge,
        // so its last button can be reached.
        EXPECT_EQ(strip.toolbar()->mapTo(&strip, QPoint(c.toolbarWidth, 0)).x(), c.stripWidth);
    }
}

TEST_F(MainScreenTest, inTheWideLayoutTheToolbarScrollsBesideTheSquareScope)
{
    // 800 x 600 is wide: the square scope stands at the right of the upper row.
    MainScreen& screen = build({800, 600}, {700, 45});
    ASSERT_FALSE(screen.isNarrowLayout());
    ToolbarStrip& strip = screen.toolbarStrip();
    // Two thirds of 800 put the scope's left edge at about 533, and the strip has to end before
    // it.
    const QRect scope = screen.squareScope()->geometry();
    ASSERT_LT(scope.left(), 700) << "a toolbar of 700 px would reach over the square scope";
    EXPECT_LE(strip.geometry().right(), scope.left() - 1);
    EXPECT_TRUE(strip.scrollBar().isVisible());
    // Scrolled to its end, the last button lies inside the strip, beside the scope.
    strip.scrollBar().setValue(strip.scrollBar().maximum());
    EXPECT_EQ(strip.toolbar()->mapTo(&strip, QPoint(700, 0)).x(), strip.width());
}

TEST_F(MainScreenTest, followsTheToolbarAsItCollapses)
{
    MainScreenViews views;
    QWidget* buttons = nullptr;
    // The factory hands out the inner widget through the captured reference, which is set once the
    // screen has called it.
    views.toolbar = [&buttons](QWidget* parent) {
        auto* toolbar = new QWidget(parent);
        auto* row = new QHBoxLayout(toolbar);
        row->setContentsMargins(0, 0, 0, 0);
        buttons = new QWidget(toolbar);
        buttons->setFixedSize(700, 45);
        row->addWidget(buttons);
        return toolbar;
    };
    MainScreen screen(m_ui, m_settings, std::move(views));
    screen.resize(1600, 900);
    screen.show();
    settle();
    EXPECT_EQ(screen.toolbarStrip().size(), QSize(700, 45));
    // Only the inner widget changes. The new size has to travel through the toolbar's layout up to
    // the strip, which nobody tells about it directly.
    buttons->setFixedWidth(45);
    settle();
    EXPECT_EQ(screen.toolbarStrip().size(), QSize(45, 45));
}

INSTANTIATE_TEST_SUITE_P(Widths, MainScreenToolbarTest,
                         ::testing::Values(ToolbarCase{"fits", 700, 700, false},
                                           ToolbarCase{"widerThanTheWindow", 1400, 1000, true}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace qrw
