/*
 * Follows a logged error until it appears as a message bar at the bottom of the window. Tests log
 * through the fixture's logger, let pending events run, and then look at the bar on show and the
 * texts waiting behind it. Time stands still unless a test moves it: firing the manual timer ends
 * a bar, and the logger's clock is advanced by hand. Further tests measure how long messages are
 * wrapped, shortened and drawn, and what a bar can still do once the toolbar is gone.
 */
#include "toolbar_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include "wrapping_label.h"

namespace qrw {
namespace {

using test::settle;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class ErrorNoticeTest : public ::testing::Test, public test::ToolbarFixture {
protected:
    // Settling after the entry lets the notice reach the bars, so callers can look at them
    // directly.
    void logError(const std::string& message)
    {
        m_logger.addEntry(message, LogServices::main, nullptr, LogLevel::error);
        settle();
    }
    std::vector<QString> waiting() const { return m_bars->waitingTexts(); }
};

// The timer is started once for each bar when it comes on show, not when its text is queued. That
// is why two errors leave exactly two durations of 5000 ms.
TEST_F(ErrorNoticeTest, barsShowOneAtATimeInOrderForFiveSecondsEach)
{
    logError("first");
    logError("second");
    ASSERT_NE(m_bars->current(), nullptr);
    EXPECT_EQ(m_bars->currentText(), "first");
    EXPECT_THAT(waiting(), ElementsAre("second"));

    const MessageBar& bar = *m_bars->current();
    EXPECT_EQ(bar.width(), 400);
    EXPECT_EQ(bar.geometry().center().x(), m_window.rect().center().x());
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the extra 1.
    EXPECT_EQ(bar.geometry().bottom(), m_window.height() - 1 - MessageBarService::kBottomMargin);
    EXPECT_TRUE(bar.isVisible());
    ASSERT_NE(bar.actionButton(), nullptr);
    EXPECT_EQ(bar.actionButton()->text(), "Open Logs");
    const QImage image = m_window.grab().toImage();
    // Eight pixels in from the left at mid-height lies on the bar's background, clear of the text.
    EXPECT_EQ(image.pixelColor(bar.geometry().left() + 8, bar.geometry().center().y()), Toolbar::kErrorRed);

    m_timer->fire();
    settle();
    EXPECT_EQ(m_bars->currentText(), "second");
    EXPECT_TRUE(waiting().empty());
    m_timer->fire();
    settle();
    EXPECT_EQ(m_bars->current(), nullptr);
    EXPECT_THAT(m_timer->durations, ElementsAre(std::chrono::milliseconds(5000), std::chrono::milliseconds(5000)));
}

// With "a" and "b" waiting, "c", "d" and "e" fill the five places. "f" then pushes out "a", and
// "g" pushes out "b". The bar on show is not part of the count and is not displaced.
TEST_F(ErrorNoticeTest, theQueueIsBoundedAndARepeatedTextIsNotQueuedAgain)
{
    // An error at frame rate: the same texts over and over.
    for (int round = 0; round < 100; ++round) {
        for (const char* text : {"showing", "a", "b"}) {
            logError(text);
        }
    }
    EXPECT_EQ(m_bars->currentText(), "showing");
    EXPECT_THAT(waiting(), ElementsAre("a", "b"));

    // Beyond the bound the oldest waiting bar goes.
    for (const char* text : {"c", "d", "e", "f", "g"}) {
        logError(text);
    }
    EXPECT_EQ(m_bars->currentText(), "showing");
    EXPECT_THAT(waiting(), ElementsAreArray(std::vector<QString>{"c", "d", "e", "f", "g"}));
    ASSERT_EQ(MessageBarService::kMaxWaiting, 5u);

    // Once a bar has gone and its error's run of repeats has ended, its text may come again.
    m_timer->fire();
    // The logger holds back repeats of its own, so its clock must pass the window as well. Firing
    // the timer alone would not let the same text through.
    m_logNow += AppLogger::kRepeatWindow;
    logError("showing");
    EXPECT_EQ(m_bars->currentText(), "c");
    EXPECT_THAT(waiting(), ElementsAreArray(std::vector<QString>{"d", "e", "f", "g", "showing"}));
}

// Pressing the button ends the current bar at once and the next one follows without the timer. The
// action opens the panel rather than toggling it; a toggle would close it on the second press.
TEST_F(ErrorNoticeTest, openLogsOpensThePanelAndHidesTheBar)
{
    logError("first");
    logError("second");
    ASSERT_TRUE(m_toolbar->logsBadge().isBadgeShown());
    m_bars->current()->actionButton()->click();
    settle();
    EXPECT_TRUE(m_uiState.state().showLogs);
    EXPECT_FALSE(m_toolbar->logsBadge().isBadgeShown());
    EXPECT_EQ(m_bars->currentText(), "second");
    // Pressed again with the panel open, it keeps the panel open.
    m_bars->current()->actionButton()->click();
    settle();
    EXPECT_TRUE(m_uiState.state().showLogs);
    EXPECT_EQ(m_bars->current(), nullptr);

    logError("third");
    m_bars->current()->closeButton().click();
    settle();
    EXPECT_EQ(m_bars->current(), nullptr);
    // Closing the last bar by hand must also stop its timer, or a late timeout could hit a bar
    // shown afterwards.
    EXPECT_FALSE(m_timer->running());
}

// An empty message still gets a bar. Firing at the end of each round clears it, so the next text
// is shown instead of queued.
TEST_F(ErrorNoticeTest, theMessageIsShownAsPlainTextEvenWhenEmpty)
{
    for (const char* text : {"<b>Kernel</b> failed &amp; stopped", "", "Ünïcödé ✓"}) {
        SCOPED_TRACE(text);
        logError(text);
        ASSERT_NE(m_bars->current(), nullptr);
        EXPECT_EQ(m_bars->currentText(), QString::fromUtf8(text));
        const auto labels = m_bars->current()->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 1);
        // With Qt's automatic format the first text would be taken for rich text and lose its
        // tags.
        EXPECT_EQ(labels.front()->textFormat(), Qt::PlainText);
        m_timer->fire();
        settle();
    }
}

TEST_F(ErrorNoticeTest, aLongFormatNameIsBrokenSoItsEndShows)
{
    const std::string message =
        "Video worker: unsupported pixel format: NDIlib_FourCC_video_type_e.NDIlib_FourCC_video_type_I420,"
        " NDIlib_FourCC_video_type_e.NDIlib_FourCC_type_I420";
    logError(message);
    ASSERT_NE(m_bars->current(), nullptr);
    const MessageBar& bar = *m_bars->current();
    const auto labels = bar.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    QLabel& label = *labels.front();
    EXPECT_EQ(label.text().toStdString(), message) << "the text keeps every character";

    // The same wrapping function is asked for the lines at the label's real inner width, so the
    // checks below apply to the layout on screen.
    const QStringList lines = wrappedLines(label.text(), label.font(), label.contentsRect().width());
    ASSERT_GT(lines.size(), 1);
    const QFontMetrics metrics(label.font());
    for (const QString& line : lines) {
        // A space at the end of a line may hang over the edge, so it is trimmed before measuring.
        EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), label.contentsRect().width()) << line.toStdString();
    }
    // Joining the lines without a separator gives back the message, so wrapping neither drops nor
    // adds a character.
    EXPECT_EQ(lines.join(QString()).toStdString(), message);
    EXPECT_TRUE(lines.back().trimmed().endsWith(QStringLiteral("type_I420")));
    // Every line lies inside the label, and the label inside the bar.
    EXPECT_GE(label.height(), label.heightForWidth(label.width()));
    EXPECT_TRUE(bar.rect().contains(label.geometry()));
    // As drawn: the text reaches down to the last line and never to the
    // label's right edge, where a word too long for its line is cut.
    const QImage drawn = label.grab().toImage();
    // The text is light on a darker ground, so a grey value above 200 marks a pixel of a letter.
    const auto lit = [&drawn](int x, int y) { return qGray(drawn.pixel(x, y)) > 200; };
    bool atEdge = false;
    bool lowest = false;
    const int lineHeight = QFontMetrics(label.font()).height();
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            atEdge = atEdge || (x >= drawn.width() - 2 && lit(x, y));
            lowest = lowest || (y >= drawn.height() - lineHeight && lit(x, y));
        }
    }
    EXPECT_FALSE(atEdge);
    EXPECT_TRUE(lowest);
}

// Ten million characters would be slow to measure. The label cuts the text at its limit and adds
// an ellipsis, which is the one extra character in the expected size.
TEST_F(ErrorNoticeTest, aHugeTextIsLaidOutOnlyAsFarAsItCanBeShown)
{
    const std::string message(10u << 20, 'x');
    logError(message);
    ASSERT_NE(m_bars->current(), nullptr);
    const auto labels = m_bars->current()->findChildren<WrappingLabel*>();
    ASSERT_EQ(labels.size(), 1);
    const WrappingLabel& label = *labels.front();
    const QString shown = label.shownText();
    EXPECT_EQ(shown.size(), WrappingLabel::kMaxShownCharacters + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    // The height is that of the shown text, whatever follows it.
    WrappingLabel alone;
    alone.setFont(label.font());
    alone.setContentsMargins(label.contentsMargins());
    alone.setText(shown);
    EXPECT_EQ(label.heightForWidth(label.width()), alone.heightForWidth(label.width()));
    EXPECT_EQ(label.sizeHint(), alone.sizeHint());
}

// The width holds "one two" and 2 px more, so "three" moves down whole. The space stays at the end
// of the first line.
TEST_F(ErrorNoticeTest, aWordThatFitsIsNotBroken)
{
    const QFont font;
    const QStringList lines = wrappedLines(QStringLiteral("one two three"), font,
                                           QFontMetrics(font).horizontalAdvance(QStringLiteral("one two")) + 2);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("one two "), QStringLiteral("three")}));
}

TEST_F(ErrorNoticeTest, barsOutliveTheToolbarThatShowedThem)
{
    logError("first");
    logError("second");
    delete m_toolbar;
    // The fixture's destructor deletes this pointer again, which is harmless only when it is null.
    m_toolbar = nullptr;
    m_bars->current()->actionButton()->click();
    settle();
    EXPECT_TRUE(m_uiState.state().showLogs);
    EXPECT_EQ(m_bars->currentText(), "second");
}

} // namespace
} // namespace qrw
