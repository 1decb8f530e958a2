/*
 * Drives the logs panel through a real AppLogger and reads the result back from the panel's text
 * document and scroll bar. The fixture owns the events, a clock that stands still until a test
 * moves it, the logger and the panel; an entry goes from log() into the logger and reaches the
 * panel through the logUpdated event. The panel listens to that event only after a first pass of
 * the event loop, so tests that log into an open panel call test::settle() first. Checks of the
 * scroll position that depend on line wrapping wait in settleLayout() until the bar's range stops
 * changing.
 */
#include "app/core/views/styled_text_probe.h"
#include "app/core/views/widget_test_support.h"

#include "app_logger.h"
#include "closable_panel.h"
#include "log_format.h"
#include "logs_panel.h"
#include "open_folder_button.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QPlainTextEdit>

#include <QWheelEvent>

#include <functional>
#include <memory>

namespace qrw {
namespace {

class LogsPanelTest : public ::testing::Test {
protected:
    LogsPanelTest()
    {
        test::widgetApp();
        // The clock lambda reads m_now at each call, so a test moves the time of later entries by
        // changing the member. The version text becomes the log's first entry, which counts in the
        // tests on the number of entries.
        m_logger = std::make_unique<AppLogger>(m_events, "Quarvo 2.1.2-beta", [this] { return m_now; });
        m_panel = std::make_unique<LogsPanel>(*m_logger, m_events, [this] { ++m_closes; });
        m_panel->resize(LogsPanel::panelWidth, 700);
    }

    void log(const std::string& message, LogLevel level = LogLevel::info, LogServices category = LogServices::main)
    {
        m_logger->addEntry(message, category, nullptr, level);
    }

    // Gives the newest entry as it is shown, or an empty text when the document has no filled
    // line.
    QString lastLine() const
    {
        QTextBlock block = m_panel->body().document()->lastBlock();
        // The text ends with a line break: its last block is empty.
        while (block.isValid() && block.text().isEmpty()) {
            block = block.previous();
        }
        return block.text();
    }

    QScrollBar& bar() { return *m_panel->body().verticalScrollBar(); }

    // Waits for the document's layout to settle, not for a time.
    void settleLayout()
    {
        // No bar has -1 as its maximum here, so at least one pass runs. The loop ends once a pass
        // leaves the maximum as it was, and the limit of 50 keeps a layout that never settles from
        // hanging the test.
        int last = -1;
        for (int i = 0; i < 50 && bar().maximum() != last; ++i) {
            last = bar().maximum();
            test::settle();
        }
    }

    AppEvents m_events;
    // Thirteen hours after the clock's epoch, which the expected lines show as 13:00:00.
    LogClock::time_point m_now = LogClock::time_point(std::chrono::hours(13));
    // Members are destroyed from the last to the first, so the panel goes before the logger and
    // the events it holds references to. Keep this order.
    std::unique_ptr<AppLogger> m_logger;
    std::unique_ptr<LogsPanel> m_panel;
    int m_closes = 0;
};

TEST_F(LogsPanelTest, FollowsTheLogOnlyAfterItsFirstPassAndStopsWhenGone)
{
    // The constructor already fills the text from the entries the logger holds, before the panel
    // listens to anything.
    EXPECT_EQ(m_panel->body().toPlainText(), "[INFO] [MAIN] [13:00:00] Quarvo 2.1.2-beta\n");
    EXPECT_FALSE(m_panel->isSubscribed());
    // Compared as a difference, so other handlers on the event don't disturb the check.
    const std::size_t before = m_events.logUpdated.handlerCount();
    test::settle();
    EXPECT_TRUE(m_panel->isSubscribed());
    EXPECT_EQ(m_events.logUpdated.handlerCount(), before + 1);

    log("Second.");
    EXPECT_EQ(lastLine(), "[INFO] [MAIN] [13:00:00] Second.");
    m_panel.reset();
    EXPECT_EQ(m_events.logUpdated.handlerCount(), before);
    // With the panel destroyed, a handler left behind would run here on a dead object.
    log("Nobody listens.");
}

TEST_F(LogsPanelTest, ShowsMessagesAsCharactersWithoutColourCodes)
{
    test::settle();
    struct Case {
        std::string message;
        QString shown;
    };
    for (const Case& c : std::vector<Case>{{"<b>x</b>", "<b>x</b>"},
                                           {"<img src=\"file:///etc/passwd\"> &amp; <a href=\"x\">y</a>",
                                            "<img src=\"file:///etc/passwd\"> &amp; <a href=\"x\">y</a>"},
                                           {"\x1b[31;1mMessage:\x1b[0m \x1b[31mboom\x1b[0m", "Message: boom"}}) {
        // The first two messages must come out character for character, with neither tags nor the
        // &amp; entity interpreted. The third loses its escape sequences and keeps the words
        // between them.
        log(c.message);
        EXPECT_EQ(lastLine(), "[INFO] [MAIN] [13:00:00] " + c.shown);
    }
    // As shown: the fatal tag red, the main category grey, the time cyan.
    log("Broken.", LogLevel::fatal);
    const QTextDocument& document = *m_panel->body().document();
    // The document ends with an empty block, so the entry is in the block before it. In "[FATAL]
    // [MAIN] [13:00:00] Broken." offset 0 is the bracket, 1 the F of the level, 9 the M of the
    // category, 16 the first digit of the time and 27 a letter of the message.
    const int line = document.lastBlock().previous().position();
    EXPECT_EQ(test::styledColorAt(document, line), QColor(Qt::white));
    EXPECT_EQ(test::styledColorAt(document, line + 1), QColor(0xF4, 0x43, 0x36));
    EXPECT_EQ(test::styledColorAt(document, line + 9), QColor(0x9E, 0x9E, 0x9E));
    EXPECT_EQ(test::styledColorAt(document, line + 16), QColor(0x89, 0xDD, 0xFF));
    EXPECT_EQ(test::styledColorAt(document, line + 27), QColor(Qt::white));

    // A selection shows #1565E6 at 40 %, whatever the application's palette says.
    m_panel->body().ensurePolished();
    EXPECT_EQ(m_panel->body().palette().color(QPalette::Highlight), QColor(0x15, 0x65, 0xE6, 102));
}

TEST_F(LogsPanelTest, ANewEntryShowsAtTheBottomAtOnceAndTheViewStaysThere)
{
    m_panel->show();
    test::settle();
    for (int i = 0; i < 120; ++i) {
        log("Entry " + std::to_string(i));
        EXPECT_EQ(lastLine(), QStringLiteral("[INFO] [MAIN] [13:00:00] Entry %1").arg(i));
        // Checked without a settling pass in between: the view has to reach the end within the
        // call that adds the entry, not on a later pass.
        EXPECT_EQ(bar().value(), bar().maximum()) << i;
    }
    settleLayout();
    ASSERT_GT(bar().maximum(), 0) << "the text should be higher than its box";
    EXPECT_EQ(bar().value(), bar().maximum());

    // Scrolled up by the user, the view keeps its place.
    bar().triggerAction(QAbstractSlider::SliderToMinimum);
    log("While reading.");
    settleLayout();
    EXPECT_EQ(bar().value(), 0);
    EXPECT_EQ(lastLine(), "[INFO] [MAIN] [13:00:00] While reading.");

    // Back at the end, it follows again.
    bar().triggerAction(QAbstractSlider::SliderToMaximum);
    log("Following.");
    settleLayout();
    EXPECT_EQ(bar().value(), bar().maximum());
}

TEST_F(LogsPanelTest, AViewScrolledToTheEndFollowsWhateverScrolledItThere)
{
    m_panel->show();
    test::settle();
    for (int i = 0; i < 120; ++i) {
        log("Entry " + std::to_string(i));
    }
    settleLayout();
    ASSERT_GT(bar().maximum(), 0);
    QPlainTextEdit& body = m_panel->body();
    // Each way moves the view to the end by a different route through Qt. They all have to leave
    // the panel following, so the panel can't depend on one kind of input.
    const struct {
        const char* name;
        std::function<void()> toEnd;
    } ways[] = {
        {"dragging the thumb",
         [&] {
             bar().setSliderDown(true);
             // Steps of 7 can miss the exact maximum, so the thumb is set to it after the loop.
             // The entry logged in mid-drag may raise the maximum, which is why the thumb is moved
             // to the end again before it is let go.
             for (int position = 0; position <= bar().maximum(); position += 7) {
                 bar().setSliderPosition(position);
             }
             bar().setSliderPosition(bar().maximum());
             log("While dragging.");
             settleLayout();
             bar().setSliderPosition(bar().maximum());
             bar().setSliderDown(false);
         }},
        {"the wheel",
         [&] {
             // The limit of 200 turns a view that is stuck short of the end into a failed check
             // instead of an endless loop. An angle of -120 is one notch downwards.
             for (int i = 0; i < 200 && bar().value() < bar().maximum(); ++i) {
                 QWheelEvent wheel(QPointF(10, 10), body.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                 QApplication::sendEvent(body.viewport(), &wheel);
             }
         }},
        {"Ctrl+End", [&] { QTest::keyClick(&body, Qt::Key_End, Qt::ControlModifier); }},
        {"page by page",
         [&] {
             for (int i = 0; i < 200 && bar().value() < bar().maximum(); ++i) {
                 bar().triggerAction(QAbstractSlider::SliderPageStepAdd);
             }
         }},
    };
    for (const auto& way : ways) {
        // Every way starts from the top, and the assertion shows that following was really off
        // before it, so that an earlier way can't make a later one pass.
        bar().triggerAction(QAbstractSlider::SliderToMinimum);
        log("Scrolled up.");
        settleLayout();
        ASSERT_EQ(bar().value(), 0) << way.name;
        way.toEnd();
        settleLayout();
        // Several entries, because following has to go on after the first one. They are numbered
        // from 0, so the last line ends in 4.
        for (int i = 0; i < 5; ++i) {
            log(std::string("After ") + way.name + " " + std::to_string(i));
        }
        settleLayout();
        EXPECT_EQ(bar().value(), bar().maximum()) << way.name;
        EXPECT_EQ(lastLine().toStdString(), std::string("[INFO] [MAIN] [13:00:00] After ") + way.name + " 4");
    }
}

TEST_F(LogsPanelTest, LongTokensBreakAnywhereAndNoHorizontalBarCoversTheLastLine)
{
    m_panel->show();
    test::settle();
    // 400 letters without a space leave no word boundary to wrap at. Wrapping at words alone would
    // make the line wider than the box and bring up the horizontal bar.
    const std::string token(400, 'x');
    for (int i = 0; i < 40; ++i) {
        log("#" + std::to_string(i) + " qrw::" + token + "::run()");
    }
    log("The last line.");
    settleLayout();
    QPlainTextEdit& body = m_panel->body();
    EXPECT_FALSE(body.horizontalScrollBar()->isVisible());
    EXPECT_EQ(body.horizontalScrollBar()->maximum(), 0) << "nothing runs past the right edge";
    EXPECT_EQ(bar().value(), bar().maximum());
    // The last line lies inside the box.
    QTextCursor last(body.document());
    // A line break counts as one character both in the plain text and in the document's positions,
    // so an index into the text serves as a cursor position. cursorRect() answers in the
    // viewport's coordinates, which the check below uses too.
    last.setPosition(static_cast<int>(body.toPlainText().lastIndexOf("The last line.")));
    const QRect line = body.cursorRect(last);
    EXPECT_TRUE(body.viewport()->rect().contains(line)) << line.y() << " in " << body.viewport()->height();
}

// The side column caps the panel at the height it shows (720 px windows give
// less than the full box); the body takes what the header leaves, up to 600.
TEST_F(LogsPanelTest, TheBodyFitsTheHeightGivenAndKeepsTheNewestEntryInSight)
{
    m_panel->show();
    test::settle();
    for (int i = 0; i < 80; ++i) {
        log("Entry " + std::to_string(i));
    }
    // Low, high and low again, so the body has to grow and then shrink on the same panel. At 1000
    // the panel stops at its size hint; at 450 and 300 the limit is what counts.
    const struct {
        int given;
        bool full;
    } heights[] = {{450, false}, {1000, true}, {300, false}};
    for (const auto& h : heights) {
        SCOPED_TRACE(h.given);
        m_panel->setMaximumHeight(h.given);
        // No parent layout sizes this panel, so the test does what one would do: it takes the
        // hinted height, cut to the maximum.
        m_panel->resize(LogsPanel::panelWidth, m_panel->sizeHint().boundedTo(m_panel->maximumSize()).height());
        settleLayout();
        const QPlainTextEdit& body = m_panel->body();
        const int bottom = body.mapTo(m_panel.get(), QPoint(0, body.height())).y();
        EXPECT_LE(bottom, h.given);
        EXPECT_LE(body.height(), LogsPanel::bodyHeight);
        if (h.full) {
            EXPECT_EQ(body.height(), LogsPanel::bodyHeight);
            EXPECT_LT(m_panel->height(), h.given);
        } else {
            EXPECT_EQ(m_panel->height(), h.given);
            EXPECT_GT(bottom, h.given - 20) << "the body takes the height the header leaves";
        }
        EXPECT_EQ(bar().value(), bar().maximum());
        EXPECT_EQ(lastLine(), "[INFO] [MAIN] [13:00:00] Entry 79");
    }
}

TEST_F(LogsPanelTest, HoldsExactlyTheKeptEntriesAcrossTrimsAndKeepsASelection)
{
    test::settle();
    // Builds the expected text anew from the logger's entries, so it follows each trim by itself
    // and shows any entry the panel lost, doubled or left standing.
    const auto fullText = [this] {
        std::string text;
        for (const LogEntryPtr& entry : m_logger->entries()) {
            text += formatLogLine(*entry);
        }
        return QString::fromStdString(text);
    };
    // Up to the 600th entry, which is shown before the logger trims to 500
    // (so the text holds 600 until the next entry), and past that trim;
    // every few entries a new second, so pieces differ only in their time too.
    for (int i = 1; i < 640; ++i) {
        if (i % 7 == 0) {
            m_now += std::chrono::seconds(1);
        }
        log(i % 3 == 0 ? "Same words." : "Entry " + std::to_string(i), static_cast<LogLevel>(i % 5),
            static_cast<LogServices>(i % 10));
        // The version line is the first entry, so i = 598 adds the 599th and i = 600 to 602 lie
        // just past the 600th. Comparing the full text at every step would be slow, so the rest is
        // sampled.
        if (i % 50 == 0 || i == 598 || (i >= 600 && i <= 602)) {
            ASSERT_EQ(m_panel->body().toPlainText(), fullText()) << "after entry " << i;
        }
    }

    // A selection in the text survives a new entry.
    QTextCursor selection(m_panel->body().document());
    // The first call sets the anchor at 40 and the second moves only the position to 80. Appending
    // through the widget's own cursor would drop this selection of 40 characters.
    selection.setPosition(40);
    selection.setPosition(80, QTextCursor::KeepAnchor);
    m_panel->body().setTextCursor(selection);
    const QString selected = m_panel->body().textCursor().selectedText();
    log("One more.");
    EXPECT_EQ(m_panel->body().textCursor().selectedText(), selected);
    EXPECT_EQ(m_panel->body().toPlainText(), fullText());
}

TEST_F(LogsPanelTest, HeaderShowsTheFolderButtonOnceTheFolderIsKnown)
{
    test::settle();
    EXPECT_EQ(m_panel->folderButton(), nullptr);
    const QStringList titles = [this] {
        QStringList texts;
        for (const QLabel* label : m_panel->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts;
    }();
    EXPECT_TRUE(titles.contains("Logs"));

    QTemporaryDir documents;
    ASSERT_TRUE(documents.isValid());
    m_logger->openLogFile(documents.path());
    // An entry after the folder is known gives the panel an update to react to. The assertion
    // comes before the button is dereferenced.
    log("Opened.");
    ASSERT_NE(m_panel->folderButton(), nullptr);
    EXPECT_EQ(m_panel->folderButton()->folder(), *m_logger->logFolder());
}

TEST_F(LogsPanelTest, EscapeInThePanelCloses)
{
    m_panel->show();
    // Keyboard focus needs an active window, so the test waits for it before it sets the focus.
    QApplication::setActiveWindow(m_panel.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_panel.get()));
    m_panel->body().setFocus();
    test::settle();
    // The key goes to the focused widget, as a real press would, and to the panel itself if
    // nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_panel.get(), Qt::Key_Escape);
    EXPECT_EQ(m_closes, 1);
}

} // namespace
} // namespace qrw
