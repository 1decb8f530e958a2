/*
 * Checks the shortcut table as data, then presses its keys in a real root view and looks at the
 * state they change. The fixture builds an AppRoot from stub screens and dialogs and binds the
 * actions to state holders it owns, so a key's effect can be read straight from those members or
 * from the counters of their listeners. press() sends events to the focus widget and then settles,
 * so the outcome depends on which window is active, where the focus is and which app phase is set.
 */
#include "app_events.h"
#include "app_root.h"
#include "crash_reporter.h"
#include "mask_state.h"
#include "overlay_state.h"
#include "recording_crash_reporter.h"
#include "shortcut_dispatcher.h"
#include "shortcut_registry.h"
#include "shortcut_table.h"
#include "source_selector_dialog.h"
#include "still_capture_state.h"
#include "ui_state_notifier.h"
#include "app/core/views/widget_test_support.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

#include <functional>
#include <string>
#include <vector>

namespace qrw {
namespace {

using test::settle;

// The expected rows are written out again on purpose: reordering the table, changing a key or
// rewording a text has to be repeated here.
TEST(ShortcutTable, rowsHaveTheirKeysTextsAndActionsInOrder)
{
    struct Row {
        int key;
        const char* description;
    };
    const Row expected[] = {
        {Qt::Key_F1, "Toggle Toolbar"},
        {Qt::Key_S, "Open Source Selector"},
        {Qt::Key_B, "Open/Close Stills Browser Menu"},
        {Qt::Key_Delete, "Disable Still Overlay"},
        {Qt::Key_D, "Toggle Still Overlay Split Direction"},
        {Qt::Key_G, "Toggle Still Overlay Split Side"},
        {Qt::Key_Q, "Capture Still"},
        {Qt::Key_R, "Toggle Rectangle Mask"},
        {Qt::Key_A, "Toggle Alpha Grid Background"},
        {Qt::Key_C, "Toggle False Color Overlay"},
        {Qt::Key_T, "Show/Hide Timecode"},
        {Qt::Key_M, "Toggle Metadata"},
        {Qt::Key_Y, "Toggle Color Filter Menu"},
        {Qt::Key_X, "Open/Close Settings Menu"},
        {Qt::Key_O, "Toggle Logs (when logging enabled)"},
        {Qt::Key_H, "Show/Hide Keyboard Shortcut Overview"},
        {Qt::Key_F11, "Toggle Fullscreen"},
    };
    // Stops on a size mismatch, since the loop below indexes both arrays with the same i.
    ASSERT_EQ(std::size(expected), shortcutTable.size());
    const ShortcutRegistry& registry = ShortcutRegistry::instance();
    // The registry is keyed by activator, so two rows with the same key would collapse into one
    // entry and make it smaller than the table.
    EXPECT_EQ(registry.shortcuts().size(), shortcutTable.size()) << "two rows share a key";
    for (std::size_t i = 0; i < shortcutTable.size(); ++i) {
        const ShortcutEntry& entry = shortcutTable[i];
        SCOPED_TRACE(expected[i].description);
        EXPECT_EQ(entry.activator.key, expected[i].key);
        EXPECT_EQ(entry.description, expected[i].description);
        // The actions follow the table: the enum's order is the table's.
        EXPECT_EQ(static_cast<std::size_t>(entry.action), i);
        EXPECT_EQ(registry.shortcuts().at(entry.activator), entry.action);
        EXPECT_TRUE(registry.textFieldShortcuts().contains(entry.activator));
    }
}

TEST(ShortcutTable, everyIconIsAGlyphOfTheRegularIconFont)
{
    test::widgetApp();
    const QFont font(iconFamily::regular.toString());
    // Qt silently substitutes another family for a missing one, and QFontInfo reports the one
    // really used. Without this stop the glyph checks could run against the substitute.
    ASSERT_EQ(QFontInfo(font).family(), iconFamily::regular.toString()) << "the icon font is not installed";
    for (const ShortcutEntry& entry : shortcutTable) {
        EXPECT_EQ(entry.icon.family, iconFamily::regular) << std::string(entry.description);
        // Asks by full code point, so icons beyond the 16-bit range are looked up correctly too.
        EXPECT_TRUE(QFontMetrics(font).inFontUcs4(entry.icon.codePoint)) << std::string(entry.description);
    }
}

// The selector's sources: one name, a search that ends at once.
SourceSelectorDialog::Sources oneSource()
{
    // The first callback, the one for changes, stays unnamed and uncalled: the single name is
    // there from the start.
    return {[] { return std::vector<std::string>{"Studio Camera"}; },
            [](std::function<void()>, std::function<void()> done) { done(); }};
}

// A whole root view in the main phase with the keys bound to state holders of
// its own; key presses go where the keyboard would send them.
class ShortcutKeysTest : public ::testing::Test {
public:
    ShortcutKeysTest() : m_uiState(m_events)
    {
        test::widgetApp();
        // Replaces the process-wide reporter before the root view is built; the destructor does
        // not put the earlier one back.
        installCrashReporter(std::make_unique<RecordingCrashReporter>());
        AppRoot::Parts parts;
        parts.mainScreen = [](QWidget* parent) {
            auto* screen = new QWidget(parent);
            screen->setObjectName("main screen");
            return screen;
        };
        // The dialog is created without a parent and handed over as a raw pointer, so the root
        // view decides where it lives. Choosing a source does nothing here.
        parts.sourceSelector = [](std::function<void()> close) {
            return new SourceSelectorDialog(
                oneSource(), [](bool, std::optional<int>) {}, std::move(close));
        };
        parts.shortcutOverview = [](std::function<void()>) {
            auto* overview = new QWidget;
            overview->setMinimumSize(300, 200);
            return overview;
        };
        m_root = std::make_unique<AppRoot>(m_uiState, std::move(parts));
        // Binds the table's actions to the fixture's own objects; what the mask action would send
        // to the renderer lands in m_sent instead.
        m_root->buildShortcutActions(
            {m_uiState, m_overlay, m_mask, m_events, m_stills, [this](const MaskRect& rect, bool active) {
                 m_sent.push_back({rect, active});
             }});
        m_renders = m_events.renderParametersChanged.subscribe([this](const NoArgs&) { ++m_renderEvents; });
        m_resets = m_events.logCountersReset.subscribe([this](const NoArgs&) { ++m_counterResets; });
        m_overlayListener = m_overlay.listen([this] { ++m_overlayNotices; });
        m_root->resize(1280, 720);
        m_root->show();
        // QApplication::focusWidget() looks in the active window, so without this press() would
        // find no target.
        QApplication::setActiveWindow(m_root.get());
        // The keys act only in the main phase, so the fixture enters it before a test starts.
        m_uiState.setAppState(AppState::main);
        settle();
    }

    // Listeners go first, so tearing down the root view cannot reach them. The root is then reset
    // by hand rather than left to member destruction, so that settle() runs leftover events while
    // the state holders still exist.
    ~ShortcutKeysTest() override
    {
        m_events.renderParametersChanged.unsubscribe(m_renders);
        m_events.logCountersReset.unsubscribe(m_resets);
        m_overlay.unlisten(m_overlayListener);
        m_root.reset();
        settle();
    }

    // One press and release at the focus widget, as the window delivers them.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
                      bool autoRepeat = false)
    {
        QWidget* target = QApplication::focusWidget();
        EXPECT_NE(target, nullptr);
        // Qt offers a key as ShortcutOverride before it delivers the press, which lets a focused
        // widget claim it. The answer is not read here; the press follows either way.
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(target, &override);
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(target, &up);
        // Lets queued work such as opening a dialog or moving the focus finish, so the next press
        // finds the right focus widget.
        settle();
    }

    // One call of the mask sender: the rectangle and whether the mask was on at that moment.
    struct Sent {
        MaskRect rect;
        bool active;
    };

    AppEvents m_events;
    UIStateNotifier m_uiState;
    OverlayState m_overlay;
    MaskState m_mask;
    StillCaptureState m_stills;
    std::vector<Sent> m_sent;
    int m_renderEvents = 0;
    int m_counterResets = 0;
    int m_overlayNotices = 0;
    HandlerId m_renders = 0;
    HandlerId m_resets = 0;
    HandlerId m_overlayListener = 0;
    // Declared last because its actions refer to the holders above, which have to outlive it.
    std::unique_ptr<AppRoot> m_root;
};

// A key fires only without Shift, Ctrl, Alt or Meta. The typed character does not count: an "S"
// without a modifier is Caps Lock and fires, while the same "S" with Shift does not. The keypad
// flag is ignored too.
TEST_F(ShortcutKeysTest, keysFireAloneWhateverCapsLockNumLockOrRepeat)
{
    struct Press {
        int key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        QString text = {};
        bool autoRepeat = false;
    };
    // Both expectations are end states, reached from a closed selector and an expanded toolbar. F1
    // held goes expanded, collapsed, expanded, collapsed, so it ends on false.
    struct Case {
        const char* name;
        std::vector<Press> presses;
        bool selectorOpen;
        bool toolbarExpanded;
    };
    const Case cases[] = {
        {"Shift+S", {{Qt::Key_S, Qt::ShiftModifier, "S"}}, false, true},
        {"Ctrl+S", {{Qt::Key_S, Qt::ControlModifier, "\x13"}}, false, true},
        {"Alt+S", {{Qt::Key_S, Qt::AltModifier, "s"}}, false, true},
        {"Meta+S", {{Qt::Key_S, Qt::MetaModifier, "s"}}, false, true},
        {"s with Caps Lock", {{Qt::Key_S, Qt::NoModifier, "S"}}, true, true},
        {"s", {{Qt::Key_S, Qt::NoModifier, "s"}}, true, true},
        {"F1 with the keypad flag", {{Qt::Key_F1, Qt::KeypadModifier}}, false, false},
        // Held down: the press and two repeats flip it three times.
        {"F1 held",
         {{Qt::Key_F1}, {Qt::Key_F1, Qt::NoModifier, {}, true}, {Qt::Key_F1, Qt::NoModifier, {}, true}},
         false,
         false},
        {"Shift+F1", {{Qt::Key_F1, Qt::ShiftModifier}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Press& p : c.presses) {
            press(p.key, p.modifiers, p.text, p.autoRepeat);
        }
        EXPECT_EQ(m_root->isSourceDialogOpen(), c.selectorOpen);
        EXPECT_EQ(m_uiState.state().isToolbarExpanded, c.toolbarExpanded);
        // Restores the starting state. The selector only has a toggle here, so it is called just
        // when the dialog is open, whereas toggleToolbar(true) sets the value outright.
        if (m_root->isSourceDialogOpen()) {
            m_root->toggleSourceSelector();
        }
        m_uiState.toggleToolbar(true);
        settle();
    }
}

// Pressing a key twice shows that its handler reads the state at each press: a value captured when
// the actions were built would make the second press repeat the first instead of undoing it.
TEST_F(ShortcutKeysTest, eachKeyRunsItsHandlerReadingTheStateWhenItFires)
{
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::function<void(ShortcutKeysTest&)> check;
    };
    const Case cases[] = {
        {"d five times from splitVertical",
         {Qt::Key_D, Qt::Key_D, Qt::Key_D, Qt::Key_D, Qt::Key_D},
         [](ShortcutKeysTest& t) { EXPECT_EQ(t.m_overlay.mode(), OverlayMode::splitHorizontal); }},
        {"g twice",
         {Qt::Key_G, Qt::Key_G},
         [](ShortcutKeysTest& t) {
             // The two flips cancel out, yet each one notified, so the count tells this apart from
             // keys that did nothing.
             EXPECT_FALSE(t.m_overlay.sideFlipped());
             EXPECT_EQ(t.m_overlayNotices, 2);
         }},
        {"r twice",
         {Qt::Key_R, Qt::Key_R},
         [](ShortcutKeysTest& t) {
             // The first press sends the rectangle as active, the second sends the same rectangle
             // as inactive, and each press counts as one render change. Switching off therefore
             // keeps the rectangle.
             EXPECT_FALSE(t.m_mask.active());
             ASSERT_EQ(t.m_sent.size(), 2u);
             EXPECT_TRUE(t.m_sent[0].active);
             EXPECT_FALSE(t.m_sent[1].active);
             EXPECT_EQ(t.m_sent[0].rect, (MaskRect{640, 360, 1280, 720}));
             EXPECT_EQ(t.m_sent[1].rect, t.m_sent[0].rect);
             EXPECT_EQ(t.m_renderEvents, 2);
         }},
        {"Delete without an overlay still notifies",
         {Qt::Key_Delete},
         [](ShortcutKeysTest& t) {
             EXPECT_FALSE(t.m_overlay.active());
             // The notice comes although no overlay was active, so listeners cannot take it as
             // proof of a change.
             EXPECT_EQ(t.m_overlayNotices, 1);
         }},
        {"a and c",
         {Qt::Key_A, Qt::Key_C},
         [](ShortcutKeysTest& t) {
             EXPECT_TRUE(t.m_overlay.alphaGrid());
             EXPECT_TRUE(t.m_overlay.falseColor());
         }},
        {"b t m y x",
         {Qt::Key_B, Qt::Key_T, Qt::Key_M, Qt::Key_Y, Qt::Key_X},
         [](ShortcutKeysTest& t) {
             const UIState& s = t.m_uiState.state();
             // One press turns on each of the five flags. The logs flag, whose key is not pressed,
             // shows that they do not spill over.
             EXPECT_TRUE(s.showFrameBrowser && s.showTimecode && s.showMetadata && s.showFilterMenu && s.showSettings)
                 << s.toString();
             EXPECT_FALSE(s.showLogs);
         }},
        // Logging is a setting the key does not look at.
        {"o twice",
         {Qt::Key_O, Qt::Key_O},
         [](ShortcutKeysTest& t) {
             EXPECT_FALSE(t.m_uiState.state().showLogs);
             // Two presses, one showing the logs and one hiding them, but a single reset: only one
             // of the two directions clears the counters.
             EXPECT_EQ(t.m_counterResets, 1);
         }},
        {"h opens the overview",
         {Qt::Key_H},
         [](ShortcutKeysTest& t) {
             EXPECT_TRUE(t.m_uiState.state().showKeyboardShortcuts);
             // The flag and the dialog host are checked together, since the state could change
             // without a dialog being opened for it.
             EXPECT_EQ(t.m_root->dialogHost().count(), 1);
         }},
        // The overview holds the focus now; the key still reaches the table.
        {"h on the open overview closes it",
         {Qt::Key_H, Qt::Key_H},
         [](ShortcutKeysTest& t) {
             EXPECT_FALSE(t.m_uiState.state().showKeyboardShortcuts);
             EXPECT_EQ(t.m_root->dialogHost().count(), 0);
         }},
        {"F11", {Qt::Key_F11}, [](ShortcutKeysTest& t) { EXPECT_TRUE(t.m_uiState.state().isFullscreen); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rectangle is set before the counters and m_sent are cleared, so only what the keys
        // cause is counted.
        m_mask.setRect({640, 360, 1280, 720});
        m_overlayNotices = 0;
        m_renderEvents = 0;
        m_counterResets = 0;
        m_sent.clear();
        for (int key : c.keys) {
            press(key);
        }
        // Runs before the clean-up below, which would wipe out the state it looks at.
        c.check(*this);
        // Back to the start for the next case.
        m_root->dialogHost().closeTop();
        m_uiState.setAppState(AppState::main);
        m_overlay.setMode(OverlayMode::splitVertical);
        m_overlay.setSideFlipped(false);
        m_overlay.toggleAlphaGrid(false);
        m_overlay.toggleFalseColor(false);
        // toggleActive() takes no target value here, so calling it on an inactive mask would
        // switch it on for the next case.
        if (m_mask.active()) {
            m_mask.toggleActive();
        }
        // Called with false these set the flag instead of flipping it, so it does not matter which
        // case ran. The logs flag is not in the list because its own case presses the key twice
        // and ends with it off.
        for (auto toggle :
             {&UIStateNotifier::toggleFrameBrowser, &UIStateNotifier::toggleTimecode, &UIStateNotifier::toggleMetadata,
              &UIStateNotifier::toggleFilterMenu, &UIStateNotifier::toggleSettings}) {
            (m_uiState.*toggle)(false);
        }
        // Leaves fullscreen with the key itself, and only when it is on, as a press otherwise
        // would enter it.
        if (m_uiState.state().isFullscreen) {
            press(Qt::Key_F11);
        }
        settle();
    }
}

// Each of the four keys has its own check below: S the selector, F1 the toolbar, H the overview
// and R the mask. press() also expects a focus widget, so something must hold the focus in these
// phases as well.
TEST_F(ShortcutKeysTest, keysDoNothingOutsideTheMainPhase)
{
    for (AppState phase : {AppState::loading, AppState::shutdown}) {
        m_uiState.setAppState(phase);
        settle();
        for (int key : {Qt::Key_S, Qt::Key_F1, Qt::Key_H, Qt::Key_R}) {
            press(key);
        }
        EXPECT_FALSE(m_root->isSourceDialogOpen());
        EXPECT_TRUE(m_uiState.state().isToolbarExpanded);
        EXPECT_FALSE(m_uiState.state().showKeyboardShortcuts);
        EXPECT_FALSE(m_mask.active());
    }
}

TEST_F(ShortcutKeysTest, theSearchFieldKeepsTheTablesKeysForItsText)
{
    press(Qt::Key_S);
    ASSERT_TRUE(m_root->isSourceDialogOpen());
    // Fetches the dialog through the host; the cast gives null when something else lies on top,
    // and the next line stops the test then.
    auto* dialog = qobject_cast<SourceSelectorDialog*>(m_root->dialogHost().topContent());
    ASSERT_NE(dialog, nullptr);
    QLineEdit& search = dialog->searchField();
    search.setFocus();
    settle();
    // The point of the test is typing in the field; with the focus elsewhere the letters would act
    // as table keys.
    ASSERT_TRUE(search.hasFocus());

    // All three letters are table keys. Leaking through, s would close the dialog, d would change
    // the split mode and r would switch the mask on; the checks below cover one each.
    QTest::keyClicks(&search, "sdr");
    // A table key the field has no use for does not travel on to the table either.
    press(Qt::Key_F1);
    // F1 typed nothing, and the toolbar check below shows that it did not reach the table either.
    EXPECT_EQ(search.text(), "sdr");
    EXPECT_TRUE(m_root->isSourceDialogOpen());
    EXPECT_EQ(m_overlay.mode(), OverlayMode::splitVertical);
    EXPECT_FALSE(m_mask.active());
    EXPECT_TRUE(m_uiState.state().isToolbarExpanded);

    // Outside the field, s closes the dialog.
    dialog->setFocus();
    settle();
    QTest::keyClick(dialog, Qt::Key_S);
    settle();
    EXPECT_FALSE(m_root->isSourceDialogOpen());
}

// What counts is whether the focused window's parents lead back to the main window, not whether it
// is the main window: the popup has the current screen as its parent, the other window has none.
TEST_F(ShortcutKeysTest, keysWorkInAPopupTheWindowOpenedButNotInAnotherWindow)
{
    struct Case {
        const char* name;
        bool popupOfTheWindow;
        bool selectorOpens;
    };
    const Case cases[] = {{"options popup of a view", true, true}, {"a window of its own", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Like a waveform's options popup or a dropdown's list: a window of
        // its own whose parent is a view of the main window.
        std::unique_ptr<QWidget> other = c.popupOfTheWindow
                                             ? std::make_unique<QWidget>(m_root->currentScreen(), Qt::Popup)
                                             : std::make_unique<QWidget>();
        auto* inner = new QWidget(other.get());
        inner->setFocusPolicy(Qt::StrongFocus);
        other->resize(200, 100);
        other->show();
        QApplication::setActiveWindow(other.get());
        inner->setFocus();
        settle();
        // Without this stop the second case could pass for the wrong reason, with the key going to
        // some other widget.
        ASSERT_EQ(QApplication::focusWidget(), inner);
        press(Qt::Key_S, Qt::NoModifier, "s");
        EXPECT_EQ(m_root->isSourceDialogOpen(), c.selectorOpens);
        // Deletes the window together with inner, its child. It has to be gone before the main
        // window is made active again for the next case. Deleting the popup also takes it off its
        // parent's child list, so the screen does not delete it a second time.
        other.reset();
        if (m_root->isSourceDialogOpen()) {
            m_root->toggleSourceSelector();
        }
        QApplication::setActiveWindow(m_root.get());
        settle();
    }
}

// Delete is bound twice, in the table and as a view's QShortcut. In the main phase the table
// handles it and the QShortcut stays silent; in the loading phase it is the other way round.
TEST_F(ShortcutKeysTest, aTableKeyWinsOverAQtShortcutOfAView)
{
    int viewShortcut = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Delete), m_root.get());
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, [&viewShortcut] { ++viewShortcut; });
    m_overlay.setActive(true);
    // Cleared after setActive(), so a notice from the preparation is not taken for one from the
    // key.
    m_overlayNotices = 0;
    // QTest::keyClick also tries Qt's shortcut matching, which the plain sendEvent in press() does
    // not. With press() the QShortcut would never have a chance to fire and the test would prove
    // nothing.
    QTest::keyClick(m_root.get(), Qt::Key_Delete);
    settle();
    EXPECT_FALSE(m_overlay.active());
    EXPECT_EQ(m_overlayNotices, 1);
    EXPECT_EQ(viewShortcut, 0);
    // Outside the main phase the view's own shortcut works again.
    m_uiState.setAppState(AppState::loading);
    QTest::keyClick(m_root.get(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(viewShortcut, 1);
}

TEST_F(ShortcutKeysTest, aGuardedViewKeepsTheKeysOfTheViewsInsideIt)
{
    // The guard goes on the outer widget while the focus sits in the inner one, so it has to cover
    // descendants and not just the widget it was given.
    auto* field = new QWidget(m_root->currentScreen());
    auto* inner = new QWidget(field);
    inner->setFocusPolicy(Qt::StrongFocus);
    guardTextField(*field);
    field->show();
    inner->setFocus();
    settle();
    ASSERT_TRUE(inner->hasFocus());
    press(Qt::Key_S, Qt::NoModifier, "s");
    EXPECT_FALSE(m_root->isSourceDialogOpen());
    // A read-only line edit types nothing, so the keys stay the table's.
    auto* readOnly = new QLineEdit(m_root->currentScreen());
    // What decides is whether the line edit accepts typing, not its type: the same S that the
    // guarded view kept now opens the selector.
    readOnly->setReadOnly(true);
    readOnly->show();
    readOnly->setFocus();
    settle();
    press(Qt::Key_S, Qt::NoModifier, "s");
    EXPECT_TRUE(m_root->isSourceDialogOpen());
}

} // namespace
} // namespace qrw
