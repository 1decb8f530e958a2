/*
 * Tests what the metadata panel shows for messages, sources and timecodes: XML coloured and cut to
 * a size limit, a table of source values, and a timecode strip that dims with the picture. A test
 * drives real widgets by replacing a state or calling onMetadataMessage, then reads texts, colours
 * and visibility back. Short messages and state changes show at once, so many checks follow
 * without running events. Long messages, layout and delayed log lines need pumpEvents or settle
 * first. The log is shared by all tests in the process, so log checks compare with a count taken
 * beforehand.
 */
#include "app/core/views/styled_text_probe.h"
#include "app/core/views/widget_test_support.h"
#include "support/pump_events.h"

#include "app_logger.h"
#include "closable_panel.h"
#include "metadata_panel.h"
#include "metadata_state.h"
#include "metadata_xml_spans.h"
#include "metadata_xml_view.h"
#include "recording_crash_reporter.h"
#include "source_info_table.h"
#include "stale_mark.h"
#include "timecode_strip_view.h"
#include "timecode_text.h"
#include "ui_state_notifier.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTextBlock>
#include <QTextEdit>
#include <QThreadPool>

namespace qrw {
namespace {

using namespace std::chrono_literals;

const TextStyle kStyle = MetadataXmlView::baseStyle();
const QColor kWhite = Qt::white;

// The runs as (text, colour) pairs, neighbours of one colour merged, so a
// case reads as what the user sees.
std::vector<std::pair<QString, QColor>> coloured(const StyledText& text)
{
    // Family and size are checked here for each run, because the returned pairs carry only text
    // and colour. A run with the wrong font therefore fails in whichever test calls this.
    std::vector<std::pair<QString, QColor>> out;
    for (const StyledRun& run : text) {
        EXPECT_EQ(run.style.family, kStyle.family);
        EXPECT_EQ(run.style.pixelSize, 15);
        if (!out.empty() && out.back().second == run.style.color) {
            out.back().first += run.text;
        } else {
            out.emplace_back(run.text, run.style.color);
        }
    }
    return out;
}

// What the application's theme sets on every widget; the views' own styles must win over it.
const QString kThemeSheet = QStringLiteral("QWidget { font-family: \"OpenSans\"; color: #FFFFFF; }");

// The url may be null, as in the source table test, where both the address and the URL row then
// read "Unknown".
NdiSource ndiSource(const char* name, const char* url)
{
    const NDIlib_source_t entry{name, url};
    return NdiSource::fromNative(&entry);
}

// Each case goes through both routes, the parsed nodes and the direct reading into text, and must
// give the same runs. A change to one route alone fails here.
TEST(MetadataXmlSpans, ColoursNamesKeysAndValuesAndIndentsByDepth)
{
    struct Case {
        const char* name;
        const char* xml;
        std::vector<std::pair<QString, QColor>> expected;
    };
    // Punctuation, spaces, line breaks and element text are all white, so they merge: ">\n <" is
    // the end of a tag, the line break and the one-space indent of the next level. Attribute
    // values keep the quote kind they came with.
    const std::vector<Case> cases = {
        {"an element with a text child stays on one line",
         R"(<a x="1" y='2'>hello</a>)",
         {{"<", kWhite},
          {"a", metadataNameColor},
          {" ", kWhite},
          {"x", metadataKeyColor},
          {"=", kWhite},
          {"\"1\"", metadataValueColor},
          {" ", kWhite},
          {"y", metadataKeyColor},
          {"=", kWhite},
          {"'2'", metadataValueColor},
          {">hello</", kWhite},
          {"a", metadataNameColor},
          {">\n", kWhite}}},
        {"nested elements stand one per line, indented one space a level",
         R"(<a><b/><c k="v w"/></a>)",
         {{"<", kWhite},
          {"a", metadataNameColor},
          {">\n <", kWhite},
          {"b", metadataNameColor},
          {"/>\n <", kWhite},
          {"c", metadataNameColor},
          {" ", kWhite},
          {"k", metadataKeyColor},
          {"=", kWhite},
          {"\"v w\"", metadataValueColor},
          {"/>\n</", kWhite},
          {"a", metadataNameColor},
          {">\n", kWhite}}},
        {"two levels deep",
         "<a><b><c/></b></a>",
         {{"<", kWhite},
          {"a", metadataNameColor},
          {">\n <", kWhite},
          {"b", metadataNameColor},
          {">\n  <", kWhite},
          {"c", metadataNameColor},
          {"/>\n </", kWhite},
          {"b", metadataNameColor},
          {">\n</", kWhite},
          {"a", metadataNameColor},
          {">\n", kWhite}}},
    };
    for (const Case& c : cases) {
        const auto nodes = parseMetadataXml(c.xml);
        // An assertion rather than an expectation, since front() on an empty vector is undefined.
        ASSERT_EQ(nodes.size(), 1u) << c.name;
        EXPECT_EQ(coloured(metadataXmlSpans(nodes.front(), kStyle)), c.expected) << c.name;
        // Read straight into text, without nodes, it is the same.
        EXPECT_EQ(coloured(metadataXmlText(c.xml, kStyle, 1 << 20)), c.expected) << c.name;
    }
}

TEST(MetadataXmlSpans, TextPastTheLimitIsCutAtAWholeCharacterAndItsLinesCounted)
{
    // The limit counts UTF-8 bytes of the laid-out text, line breaks included. "<a/>\n" is exactly
    // 5 bytes, so a limit of 5 leaves two whole lines out. With a limit of 3, "<abc/>" is cut to
    // "<ab" and its own rest counts as a line, which again makes two. In "<t>x\xc3\xbc" the fifth
    // byte is the first half of a character, so the cut moves back to 4 bytes.
    const struct {
        const char* name;
        std::string xml;
        std::size_t limit;
        QString shown;
    } cases[] = {
        {"within the limit", "<a/><b/>", 10, "<a/>\n<b/>\n"},
        {"cut at a line's end", "<a/><b/><c/>", 5, "<a/>\n" + QString::fromStdString(metadataLeftOutLine(2))},
        {"cut inside a name", "<abc/><d/>", 3, "<ab\n" + QString::fromStdString(metadataLeftOutLine(2))},
        // "\xc3\xbc" is one character: it is shown whole or not at all.
        {"cut inside a character", "<t>x\xc3\xbc</t>", 5, "<t>x\n" + QString::fromStdString(metadataLeftOutLine(1))},
        {"a long text without line breaks", "<t>" + std::string(100, 'x') + "</t>", 10,
         "<t>xxxxxxx\n" + QString::fromStdString(metadataLeftOutLine(1))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plainText(metadataXmlText(c.xml, kStyle, c.limit)), c.shown) << c.name;
    }
    EXPECT_EQ(metadataLeftOutLine(1), "… 1 more line not shown");
    // The faulty tag, with three quotes in one value, lies about a hundred bytes past the limit of
    // 4. Reading must go on to the end of the message for the error to be raised, even though
    // nothing from there is shown.
    EXPECT_THROW((void)metadataXmlText("<a/>" + std::string(100, ' ') + "<b k=\"1\"2\"/>", kStyle, 4),
                 MetadataXmlError);
}

// Gives each test its own metadata state and a newly installed recording crash reporter. Views are
// built in the tests on m_state, so they are destroyed before it.
class MetadataViewTest : public ::testing::Test {
protected:
    MetadataViewTest()
    {
        // The application object has to exist before a test creates its first widget.
        test::widgetApp();
        auto recorder = std::make_unique<RecordingCrashReporter>();
        // The raw pointer is taken before the move, which leaves the unique_ptr null. It does not
        // own the recorder and is good only while that recorder stays installed.
        m_crash = recorder.get();
        installCrashReporter(std::move(recorder));
    }

    // Counts entries that contain the text, so a search for the plain error also finds its later
    // "(repeated 3 times)" line.
    static std::size_t loggedCount(const std::string& text)
    {
        std::size_t count = 0;
        for (const auto& entry : AppLogger::instance().entries()) {
            count += entry->message.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    MetadataState m_state;
    RecordingCrashReporter* m_crash = nullptr;
};

TEST_F(MetadataViewTest, ShowsEachMessageAsItArrivesAndMarkupAsCharacters)
{
    MetadataXmlView view(m_state);
    // Nothing has arrived yet: this is the state's initial message, which has no tags and so shows
    // as plain white text.
    EXPECT_EQ(view.textView().toPlainText(), "No XML Metadata");
    EXPECT_EQ(coloured(view.shownText()), (std::vector<std::pair<QString, QColor>>{{"No XML Metadata", kWhite}}));

    struct Case {
        const char* name;
        std::string message;
        QString shown;
    };
    // In the last case " and " is dropped because it stands before another element, while " words"
    // follows the last one and is kept with its leading space and no line break.
    const std::vector<Case> cases = {
        {"an element", R"(<qrw_generator source="Bars" frame="12"/>)",
         "<qrw_generator source=\"Bars\" frame=\"12\"/>\n"},
        {"tags of rich text show as characters", "<p><b>x</b><i>y</i></p>", "<p>\n <b>x</b>\n <i>y</i>\n</p>\n"},
        {"entities stay literal", "<t>&lt;b&gt; &amp;nbsp;</t>", "<t>&lt;b&gt; &amp;nbsp;</t>\n"},
        {"plain text after the last element", "<a/> and <b>bold</b> words", "<a/>\n<b>bold</b>\n words"},
    };
    for (const Case& c : cases) {
        onMetadataMessage(m_state, NdiMetadataMessage{c.message, 0});
        // The document's text and the runs handed to it are compared separately, so a tag
        // swallowed as rich text would show up in the first even if the runs were right.
        EXPECT_EQ(view.textView().toPlainText(), c.shown) << c.name;
        EXPECT_EQ(plainText(view.shownText()), c.shown) << c.name;
    }

    // The colours are on the characters as the document shows them.
    onMetadataMessage(m_state, NdiMetadataMessage{R"(<a k="v"/>)", 0});
    const QTextDocument& document = *view.textView().document();
    // Positions in <a k="v"/>: 0 is the bracket, 1 the name, 3 the key and 5 the opening quote of
    // the value.
    EXPECT_EQ(test::styledColorAt(document, 0), kWhite);
    EXPECT_EQ(test::styledColorAt(document, 1), metadataNameColor);
    EXPECT_EQ(test::styledColorAt(document, 3), metadataKeyColor);
    EXPECT_EQ(test::styledColorAt(document, 5), metadataValueColor);
}

TEST_F(MetadataViewTest, AMalformedMessageIsLoggedReportedAndLeavesTheBoxEmptyUntilTheNext)
{
    MetadataXmlView view(m_state);
    const std::size_t before = loggedCount("Failed to parse metadata XML: Malformed XML in Metadata");
    const std::size_t reports = m_crash->events().size();
    // Three different faults that end in the same error text: too many quotes in a value, a "<"
    // that is never closed, and a stray "<" after a complete element. In the last one the good
    // element is not shown either.
    for (const char* malformed : {R"(<a k="x"y"z"/>)", "a < b", "<a k=\"1\"/>< "}) {
        onMetadataMessage(m_state, NdiMetadataMessage{malformed, 0});
        EXPECT_TRUE(view.textView().toPlainText().isEmpty()) << malformed;
        EXPECT_TRUE(view.shownText().empty()) << malformed;
    }
    // One line for the run of identical errors, each one reported.
    EXPECT_EQ(loggedCount("Failed to parse metadata XML: Malformed XML in Metadata"), before + 1);
    // The crash reporter gets every failure, while the log folds identical ones together. The
    // assertion also guards the back() below.
    ASSERT_EQ(m_crash->events().size(), reports + 3);
    EXPECT_EQ(m_crash->events().back().exception->value, "Malformed XML in Metadata");

    // The same malformed message again is one more repeat; a good one shows again.
    onMetadataMessage(m_state, NdiMetadataMessage{"a < b", 0});
    EXPECT_EQ(m_crash->events().size(), reports + 4);
    onMetadataMessage(m_state, NdiMetadataMessage{"<ok/>", 0});
    EXPECT_EQ(view.textView().toPlainText(), "<ok/>\n");
    // Other entries do not end the run; once the repeats stop, its count comes.
    logInfo("next entry");
    const std::string count = "Failed to parse metadata XML: Malformed XML in Metadata (repeated 3 times)";
    // Four malformed messages so far: the first wrote the log line, the other three are the
    // repeats. The count must not be there yet, as it is written only once the repeats have
    // stopped for a while.
    EXPECT_EQ(loggedCount(count), 0u);
    ASSERT_TRUE(test::pumpEvents([&] { return loggedCount(count) == 1; }, 30s));
}

// A sender's 5 MB frame: it is read off the UI thread, and the box lays out
// its first part and says how much it left out, so the UI thread's work
// stays bounded whatever the size.
TEST_F(MetadataViewTest, ALargeMessageShowsItsBeginningAndCountsTheLinesLeftOut)
{
    MetadataXmlView view(m_state);
    std::string message;
    const int elements = 400'000;
    // The number runs from 0 to 9 only, so each element has the same 13 bytes and the total is
    // 5,200,000. The line arithmetic below depends on that equal length.
    for (int i = 0; i < elements; ++i) {
        message += "<item n=\"" + std::to_string(i % 10) + "\"/>";
    }
    ASSERT_GT(message.size(), 5'000'000u);
    const int shownBefore = view.shownCount();
    onMetadataMessage(m_state, NdiMetadataMessage{message, 0});
    // No events have run since the message was handed over, so a higher count here could only come
    // from reading it inside the call.
    EXPECT_EQ(view.shownCount(), shownBefore) << "read on the UI thread";
    ASSERT_TRUE(test::pumpEvents([&] { return view.shownCount() > shownBefore; }, 60s));

    const QString shown = view.textView().toPlainText();
    const std::size_t line = std::string("<item n=\"0\"/>\n").size();
    // One shown line is 14 bytes with its break. With a limit of 30, for example, two whole lines
    // fit, 2 bytes of the third are shown, and 399,998 lines count as left out, the cut one among
    // them.
    const std::size_t whole = MetadataXmlView::shownBytesLimit / line;
    const bool cutInside = MetadataXmlView::shownBytesLimit % line != 0;
    const std::size_t leftOut = elements - whole;
    EXPECT_TRUE(shown.startsWith("<item n=\"0\"/>\n<item n=\"1\"/>\n")) << shown.left(40).toStdString();
    // A line cut in the middle gets a break before the note. If the limit falls on a line's end,
    // the text already ends with one and no second break is added.
    EXPECT_TRUE(shown.endsWith((cutInside ? "\n" : "") + QString::fromStdString(metadataLeftOutLine(leftOut))))
        << shown.right(60).toStdString();
    // The limit is in bytes, so the text is measured as UTF-8. The extra 64 bytes are room for the
    // note and its line break.
    EXPECT_LE(static_cast<std::size_t>(shown.toUtf8().size()), MetadataXmlView::shownBytesLimit + 64);

    // A short message right after a long one wins, whichever is read first;
    // a malformed long one is logged like a short one.
    const std::size_t failures = loggedCount("Failed to parse metadata XML: Malformed XML in Metadata");
    // The long message is malformed on purpose: if its outdated result were still used, it would
    // both empty the box and add a log line, and the checks below look for each.
    onMetadataMessage(m_state, NdiMetadataMessage{message + "<", 0});
    onMetadataMessage(m_state, NdiMetadataMessage{"<last/>", 0});
    EXPECT_EQ(view.textView().toPlainText(), "<last/>\n");
    // Waiting for the pool lets the long read finish, and processing events then delivers anything
    // it posted. Without both steps the checks would pass merely because the late result had not
    // arrived.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.textView().toPlainText(), "<last/>\n");
    EXPECT_EQ(loggedCount("Failed to parse metadata XML: Malformed XML in Metadata"), failures);

    const int shownNow = view.shownCount();
    onMetadataMessage(m_state, NdiMetadataMessage{message + "<", 0});
    // The count of shown messages rises for a failed read too, which is what makes it usable as
    // the signal here.
    ASSERT_TRUE(test::pumpEvents([&] { return view.shownCount() > shownNow; }, 60s));
    EXPECT_TRUE(view.shownText().empty());
    EXPECT_EQ(loggedCount("Failed to parse metadata XML: Malformed XML in Metadata"), failures + 1);
}

TEST_F(MetadataViewTest, StateTakesTheTimecodeInWholeMicrosecondsAndKeepsTheLastMessage)
{
    EXPECT_EQ(m_state.read().message, "No XML Metadata");
    EXPECT_EQ(m_state.read().timecode.time_since_epoch().count(), 0);
    int notified = 0;
    StateWatch watch = m_state.watch([&notified](const XMLMetadata&) { ++notified; });
    // The sender counts in units of 100 ns, so ten make a microsecond: 17,000,000,000,000,009
    // becomes 1,700,000,000,000,000 and the remaining 9 units are dropped.
    onMetadataMessage(m_state, NdiMetadataMessage{"<a/>", 17'000'000'000'000'009});
    EXPECT_EQ(m_state.read().timecode.time_since_epoch().count(), 1'700'000'000'000'000);
    EXPECT_EQ(m_state.read().message, "<a/>");
    // The same message again still tells the view, which parses it again.
    onMetadataMessage(m_state, NdiMetadataMessage{"<a/>", 17'000'000'000'000'009});
    // Two messages give exactly two calls, so an equal value is not filtered out and starting the
    // watch does not itself notify.
    EXPECT_EQ(notified, 2);
}

TEST_F(MetadataViewTest, PanelShowsTheXmlViewOnlyForAnNdiSource)
{
    StateHolder<std::optional<CaptureSource>> source{std::nullopt};
    StateHolder<SourceStats> stats;
    int closed = 0;
    MetadataPanel panel({source, stats, m_state}, [&closed] { ++closed; });
    panel.show();
    // Key focus needs an active window. Without waiting for it, the Escape at the end might reach
    // no focused widget.
    QApplication::setActiveWindow(&panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    test::settle();
    EXPECT_EQ(panel.width(), MetadataPanel::panelWidth);
    EXPECT_FALSE(panel.xmlView().isVisible());
    EXPECT_TRUE(panel.table().rows().empty());

    source.replace(CaptureSource{ndiSource("HOST (Bars 1080p59.94)", "10.0.0.2:5961")});
    // Visibility changes at once, but the height is right only after the layout has run.
    test::settle();
    EXPECT_TRUE(panel.xmlView().isVisible());
    EXPECT_EQ(panel.xmlView().height(), MetadataXmlView::boxHeight);
    EXPECT_EQ(panel.table().rows().front().value, SourceInfoValue(std::string("NDI\u00AE\uFE0F")));

    source.replace(CaptureSource{DeckLinkSource{}});
    EXPECT_FALSE(panel.xmlView().isVisible());
    source.replace(std::nullopt);
    EXPECT_FALSE(panel.xmlView().isVisible());
    EXPECT_TRUE(panel.table().rows().empty());

    // Escape with the focus in the panel closes it.
    panel.panel().setFocus();
    // The key goes to whichever widget holds the focus, as real typing would, and to the panel
    // itself if none does.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &panel, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
}

TEST(SourceInfoTable, ShowsValuesInTheirColoursAndFollowsEveryFrame)
{
    test::widgetApp();
    StateHolder<std::optional<CaptureSource>> source{std::nullopt};
    StateHolder<SourceStats> stats;
    QWidget themed;
    themed.setStyleSheet(kThemeSheet);
    // The themed parent owns the table and deletes it, so the reference must not be used after
    // that widget is gone.
    auto& table = *new SourceInfoTable(source, stats, &themed);
    EXPECT_EQ(table.findChildren<QLabel*>().size(), 0);

    source.replace(CaptureSource{ndiSource("HOST (Bars 1080p59.94)", nullptr)});
    struct Row {
        const char* label;
        const char* value;
        QColor color;
    };
    const auto expectRows = [&table](const std::vector<Row>& rows, const char* when) {
        ASSERT_EQ(table.rows().size(), rows.size()) << when;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int row = static_cast<int>(i);
            EXPECT_EQ(table.labelAt(row)->text(), rows[i].label) << when;
            EXPECT_EQ(table.valueAt(row)->text(), QString::fromUtf8(rows[i].value)) << when << " " << rows[i].label;
            // The widgets are never shown, and Qt applies style sheets only on polishing. Without
            // this call the palette and font could still be the ones from before the styles.
            table.valueAt(row)->ensurePolished();
            EXPECT_EQ(table.valueAt(row)->palette().color(QPalette::WindowText), rows[i].color)
                << when << " " << rows[i].label;
            EXPECT_EQ(table.valueAt(row)->font().family(), "RobotoMono") << when << " " << rows[i].label;
            EXPECT_EQ(table.valueAt(row)->textFormat(), Qt::PlainText);
        }
    };
    const QColor grey(158, 158, 158), blue(33, 150, 243), amber(255, 193, 7), green(76, 175, 80);
    // With no frame the numbers are zero, the aspect ratio reads "null" in grey instead of blue,
    // and there is no FourCC row at all.
    expectRows({{"Source Type", "NDI\u00AE\uFE0F", kWhite},
                {"Source Name", "HOST (Bars 1080p59.94)", kWhite},
                {"Source IP:Port", "Unknown", kWhite},
                {"URL Address", "Unknown", kWhite},
                {"Resolution", "w: 0 h: 0", green},
                {"Framerate", "0.0000", blue},
                {"Aspect Ratio", "null", grey},
                {"Fractional Aspect Ratio", "0:0", amber}},
               "before the first frame");

    // 1920 and 1080 share the divisor 120, which gives 16:9. The FourCC is read from the lowest
    // byte up: 0x55, 0x59, 0x56, 0x59 are U, Y, V, Y.
    stats.replace(SourceStats{1920, 1080, 59.94, 0x59565955, 1.7778});
    expectRows({{"Source Type", "NDI\u00AE\uFE0F", kWhite},
                {"Source Name", "HOST (Bars 1080p59.94)", kWhite},
                {"Source IP:Port", "Unknown", kWhite},
                {"URL Address", "Unknown", kWhite},
                {"Resolution", "w: 1920 h: 1080", green},
                {"Framerate", "59.9400", blue},
                {"Aspect Ratio", "1.7778", blue},
                {"Fractional Aspect Ratio", "16:9", amber},
                {"FourCC", "UYVY", kWhite}},
               "running");
    // Rows of the same labels keep their widgets, only their texts change.
    QLabel* rate = table.valueAt(5);
    stats.replace(SourceStats{1920, 1080, 50, 0x59565955, 1.7778});
    // Row 5 is the frame rate. Comparing the pointers proves the label was kept and not rebuilt
    // for the new frame.
    EXPECT_EQ(table.valueAt(5), rate);
    EXPECT_EQ(rate->text(), "50.0000");

    // A name from the network is text, never markup.
    source.replace(CaptureSource{ndiSource("<b>Studio</b>", "10.0.0.2:5961")});
    EXPECT_EQ(table.valueAt(1)->text(), "<b>Studio</b>");

    source.replace(std::nullopt);
    EXPECT_TRUE(table.rows().empty());
    // The rows are gone at once, but the labels are counted only after events have run, which
    // leaves room for deferred deletion.
    test::settle();
    EXPECT_EQ(table.findChildren<QLabel*>().size(), 0);
}

TEST(TimecodeText, ShowsDashesUntilTheFirstTimecodeThenEachOne)
{
    test::widgetApp();
    StateHolder<std::optional<NdiTimecode>> timecode{std::nullopt};
    UIStateNotifier uiState(AppEvents::instance());
    uiState.toggleTimecode(true);
    StateHolder<SignalState> signal{SignalState::live};
    QWidget themed;
    themed.setStyleSheet(kThemeSheet);
    auto& strip = *new TimecodeStripView(timecode, signal, uiState, &themed);
    EXPECT_EQ(strip.text().text(), "--:--:--:---");
    EXPECT_EQ(strip.currentWidget(), &strip.text());

    // TZ=UTC; 100 ns units.
    struct Case {
        std::int64_t value;
        const char* shown;
    };
    // 12,345,670,000 units are 1234.567 seconds, or 20 minutes and 34.567 seconds. In the third
    // value the extra 9,999 units are just under a millisecond and are cut off, not rounded up.
    // The last is 1,700,000,000 seconds, of which 80,000 fall in the final day: 22:13:20.
    for (const Case& c : std::vector<Case>{{0, "00:00:00.000"},
                                           {12'345'670'000, "00:20:34.567"},
                                           {(13 * 3600 + 5 * 60 + 9) * 10'000'000LL + 9'999, "13:05:09.000"},
                                           {17'000'000'000'000'000, "22:13:20.000"}}) {
        timecode.replace(NdiTimecode{c.value});
        EXPECT_EQ(strip.text().text(), c.shown) << c.value;
    }

    // Hidden strip: the placeholder at once; shown again: the live text.
    uiState.toggleTimecode(false);
    EXPECT_EQ(strip.currentWidget(), &strip.placeholder());
    EXPECT_EQ(strip.placeholder().text(), "--:--:--:---");
    uiState.toggleTimecode(true);
    EXPECT_EQ(strip.currentWidget(), &strip.text());

    const TextStyle style = timecodeStyle();
    EXPECT_EQ(style.family, "RobotoMono");
    EXPECT_EQ(style.pixelSize, 35);
    EXPECT_EQ(style.weight, QFont::Thin);
    // Live text and placeholder must have the same font, or the strip would change its look when
    // toggled. The casts give the braced list a single element type.
    for (QLabel* label : {static_cast<QLabel*>(&strip.text()), static_cast<QLabel*>(&strip.placeholder())}) {
        label->ensurePolished();
        EXPECT_EQ(label->font().pixelSize(), 35);
        EXPECT_EQ(label->font().family(), "RobotoMono");
    }
}

// The brightest grey of the columns [from, to) of the grab.
int brightestIn(const QImage& shot, int from, int to)
{
    // Also the result when the clamped range holds no column, so an empty range reads as black.
    int brightest = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = std::max(0, from); x < std::min(shot.width(), to); ++x) {
            brightest = std::max(brightest, qGray(shot.pixel(x, y)));
        }
    }
    return brightest;
}

TEST(TimecodeText, IsMarkedWhileThePictureIs)
{
    test::widgetApp();
    StateHolder<std::optional<NdiTimecode>> timecode{NdiTimecode{12'345'670'000}};
    StateHolder<SignalState> signal{SignalState::live};
    QWidget themed;
    themed.setStyleSheet(kThemeSheet);
    TimecodeText text(timecode, signal, &themed);
    // A filled black background gives the brightness checks a known ground, so bright pixels can
    // only come from the digits or the label.
    text.setAutoFillBackground(true);
    QPalette black = text.palette();
    black.setColor(QPalette::Window, Qt::black);
    text.setPalette(black);
    text.resize(700, 60);
    themed.show();
    test::settle();
    // Right edge of the digits, which are centred: half the widget plus half the text, and 2
    // pixels for soft edges. Digits 200 pixels wide in a widget of 700 would end at 350 + 100 + 2
    // = 452.
    const auto digitsEnd = [&text] {
        return text.width() / 2 + QFontMetrics(text.font()).horizontalAdvance(text.text()) / 2 + 2;
    };

    struct Case {
        SignalState state;
        const char* label;
    };
    // Live comes last, so the test also shows that dimming and label go away again after the two
    // stale states.
    for (const Case& c : {Case{SignalState::noSignal, "No signal"}, Case{SignalState::stopped, "Source stopped"},
                          Case{SignalState::live, ""}}) {
        signal.replace(c.state);
        test::settle();
        EXPECT_EQ(text.staleText(), c.label);
        EXPECT_EQ(text.text(), "00:20:34.567") << "the timecode itself stays readable";
        const QImage shot = text.grab().toImage();
        const int digits = brightestIn(shot, 0, digitsEnd());
        const int beside = brightestIn(shot, digitsEnd(), shot.width());
        if (c.state == SignalState::live) {
            EXPECT_GT(digits, 200);
            EXPECT_LT(beside, 20) << "nothing beside live digits";
        } else {
            // The brightest a white digit can be once dimmed, plus 16 levels of tolerance. At an
            // opacity of 0.6, for instance, the bound would be 102 + 16 = 118.
            EXPECT_LT(digits, 255 * (1.0 - kStaleDimOpacity) + 16) << "dimmed as the picture is";
            EXPECT_GT(beside, 200) << "the label beside the digits";
        }
    }
}

} // namespace
} // namespace qrw
