/*
 * Exercises AppRoot as a live widget: the screen shown for each app state, the resize bands along
 * its edge, drag scrolling against text selection, the painted background, and the opening and
 * closing of dialogs. The fixture builds one shown root on a UIStateNotifier; tests drive the
 * notifier or the root, then settle before checks that depend on layout, focus or released
 * widgets. Tests that need their own main screen build a second root on the same notifier. One
 * test needs no widget and checks resizeEdgesAt by itself.
 */
#include "app_events.h"
#include "app_logger.h"
#include "app_root.h"
#include "asset_store.h"
#include "crash_reporter.h"
#include "loading_screen.h"
#include "logs_panel.h"
#include "markdown_doc_dialog.h"
#include "recording_crash_reporter.h"
#include "resize_band.h"
#include "resize_edges.h"
#include "shutdown_screen.h"
#include "ui_state_notifier.h"
#include "app/core/views/widget_test_support.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qrw {
namespace {

using test::settle;

// The main screen stand-in, told apart by its name.
QWidget* namedScreen(QWidget* parent)
{
    auto* screen = new QWidget(parent);
    screen->setObjectName("main screen");
    return screen;
}

// A dialog with a text field that counts how often it was built.
AppRoot::DialogFactory countingDialog(const QString& name, int& built)
{
    // The name is copied but the counter is held by reference, so it must outlive the root that
    // keeps the factory. The callback passed to the factory is ignored, so these dialogs have no
    // way to close themselves.
    return [name, &built](std::function<void()>) {
        ++built;
        auto* content = new QWidget;
        content->setObjectName(name);
        auto* layout = new QVBoxLayout(content);
        // The field gives the dialog something that can take keyboard focus, which the Escape case
        // needs.
        layout->addWidget(new QLineEdit(content));
        content->setMinimumSize(300, 200);
        return content;
    };
}

// Members are destroyed in reverse order, so m_root goes first, while the notifier it was built on
// and the counters its factories write to are still alive. Keep it declared last.
class AppRootTest : public ::testing::Test {
protected:
    AppRootTest() : m_uiState(m_events)
    {
        // Qt allows no QWidget before the application object exists, so this comes before the root
        // is built.
        test::widgetApp();
        auto recorder = std::make_unique<RecordingCrashReporter>();
        // The plain pointer is taken before the move, because ownership then passes to
        // installCrashReporter and the unique_ptr is left empty.
        m_crash = recorder.get();
        installCrashReporter(std::move(recorder));
        // The parts are filled by position: main screen, source selector, shortcut overview.
        // Swapping the two dialogs would still compile, since both have the same factory type.
        AppRoot::Parts parts{namedScreen,
                             countingDialog("source selector", m_sourceBuilt),
                             countingDialog("shortcut overview", m_overviewBuilt),
                             {}};
        m_root = std::make_unique<AppRoot>(m_uiState, std::move(parts));
        m_root->resize(1280, 720);
        m_root->show();
        // Qt reports a focus widget only within an active window; without this,
        // QApplication::focusWidget() could be null when a test sends it a key.
        QApplication::setActiveWindow(m_root.get());
        settle();
    }

    // A second root, shown at that size with its main screen from `screen`.
    std::unique_ptr<AppRoot> mainRoot(std::function<QWidget*(QWidget*)> screen, QSize size)
    {
        // Only the main screen is filled in; the dialog factories stay empty, so tests open
        // dialogs on this root through its dialog host.
        AppRoot::Parts parts;
        parts.mainScreen = std::move(screen);
        auto root = std::make_unique<AppRoot>(m_uiState, std::move(parts));
        root->resize(size);
        root->show();
        // The notifier is shared, so the fixture's own root changes to its main screen as well.
        // Callers read pointers that their screen function stored as soon as this returns, so the
        // switch has to happen in here.
        m_uiState.setAppState(AppState::main);
        settle();
        return root;
    }

    // Picks the messages of one category in the order they were left, so that breadcrumbs of other
    // categories can't upset an exact comparison.
    std::vector<std::string> interactionCrumbs() const
    {
        std::vector<std::string> messages;
        for (const Breadcrumb& crumb : m_crash->breadcrumbs()) {
            if (crumb.category == "ui.interaction") {
                messages.push_back(crumb.message);
            }
        }
        return messages;
    }

    // m_uiState is constructed from m_events, so this order of declaration must stay.
    AppEvents m_events;
    UIStateNotifier m_uiState;
    // Not owned; set in the constructor and read by interactionCrumbs().
    RecordingCrashReporter* m_crash = nullptr;
    int m_sourceBuilt = 0;
    int m_overviewBuilt = 0;
    std::unique_ptr<AppRoot> m_root;
};

// The root starts on the loading screen without a call to setAppState, then is taken through main
// to shutdown. The type or name of the current screen is checked right after each change, without
// waiting for events.
TEST_F(AppRootTest, showsTheScreenOfThePhase)
{
    EXPECT_NE(qobject_cast<LoadingScreen*>(m_root->currentScreen()), nullptr);
    m_uiState.setStatusText("Loading settings...");
    QWidget* loading = m_root->currentScreen();
    EXPECT_EQ(m_root->currentScreen(), loading) << "a status change keeps the screen";

    m_uiState.setAppState(AppState::main);
    EXPECT_EQ(m_root->currentScreen()->objectName(), "main screen");
    EXPECT_EQ(m_root->shownState(), AppState::main);

    m_uiState.setAppState(AppState::shutdown);
    EXPECT_NE(qobject_cast<ShutdownScreen*>(m_root->currentScreen()), nullptr);
    // Visibility and the release of old screens are looked at only after pending events have run.
    settle();
    EXPECT_TRUE(m_root->currentScreen()->isVisible());
    // findChildren searches the whole tree below the root, so a loading screen that was merely
    // hidden would be counted too.
    EXPECT_EQ(m_root->findChildren<LoadingScreen*>().size(), 0) << "replaced screens are released";
}

TEST_F(AppRootTest, theContentReachesTheEdgeAndTheResizeBandLiesOverIt)
{
    EXPECT_TRUE(m_root->hasResizeEdges());
    EXPECT_EQ(m_root->titleBar().geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(m_root->titleBar().width(), m_root->width());
    // A dialog opened afterwards still lies under the band.
    m_root->openSourceSelector();
    settle();
    // All bands report into this one vector, so a press that was reported twice would show up as
    // two entries and fail the comparison.
    std::vector<Qt::Edges> requested;
    for (ResizeBand* band : m_root->resizeBands()) {
        QObject::connect(band, &ResizeBand::resizeRequested, [&requested](Qt::Edges e) { requested.push_back(e); });
    }
    struct Case {
        QPoint at;
        Qt::Edges edges;
    };
    // The last column and row are one less than the size: for a root of 1280 by 720 the corner is
    // (1279, 719).
    const int right = m_root->width() - 1;
    const int bottom = m_root->height() - 1;
    const Case cases[] = {
        {{640, 0}, Qt::TopEdge},       {{1, 1}, Qt::TopEdge | Qt::LeftEdge}, // (0, 0) would be the centre to QTest
        {{right, 360}, Qt::RightEdge}, {{right, bottom}, Qt::RightEdge | Qt::BottomEdge},
        {{2, 360}, Qt::LeftEdge},
    };
    for (const Case& c : cases) {
        requested.clear();
        // childAt gives the visible child that lies on top at that point, so a successful cast
        // shows that nothing, not even the open dialog, covers the band there.
        QWidget* under = m_root->childAt(c.at);
        ASSERT_NE(qobject_cast<ResizeBand*>(under), nullptr) << c.at.x() << "," << c.at.y();
        // The points are in root coordinates, while QTest expects those of the widget it presses,
        // hence mapFrom.
        QTest::mousePress(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(m_root.get(), c.at));
        QTest::mouseRelease(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(m_root.get(), c.at));
        EXPECT_EQ(requested, std::vector<Qt::Edges>{c.edges}) << c.at.x() << "," << c.at.y();
    }
    // Just inside the band the content takes the press.
    EXPECT_EQ(qobject_cast<ResizeBand*>(m_root->childAt(QPoint(640, AppRoot::resizeEdge))), nullptr);

    // In fullscreen the bands must give way, so the top row belongs to the content. The second
    // toggle shows that they come back.
    m_uiState.toggleFullscreen();
    settle();
    EXPECT_FALSE(m_root->hasResizeEdges());
    EXPECT_EQ(qobject_cast<ResizeBand*>(m_root->childAt(QPoint(640, 0))), nullptr);
    m_uiState.toggleFullscreen();
    settle();
    EXPECT_TRUE(m_root->hasResizeEdges());
    EXPECT_NE(qobject_cast<ResizeBand*>(m_root->childAt(QPoint(640, 0))), nullptr);
}

TEST_F(AppRootTest, aListOfTheMainScreenCanBeDraggedWithTheMouse)
{
    QListWidget* list = nullptr;
    const auto root = mainRoot(
        [&list](QWidget* parent) {
            list = new QListWidget(parent);
            // 200 rows are far more than a 600 pixel high window can show. Without that overflow
            // the scroll bar would have no range and its value would stay 0 whatever the drag did.
            for (int i = 0; i < 200; ++i) {
                list->addItem(QStringLiteral("source %1").arg(i));
            }
            return list;
        },
        {800, 600});
    ASSERT_NE(list, nullptr);
    QWidget* viewport = list->viewport();
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);
    // Press, pull upwards in steps as a hand would, release.
    const auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // Qt separates the button that caused an event from those held down: a move is caused by
        // none, though the left one stays in buttons.
        QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    QPoint at(100, 400);
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    // Thirty steps of 10 pixels take the pointer from y 400 to y 100. The short waits let timers
    // run and spread the moves over time.
    for (int step = 0; step < 30; ++step) {
        at.ry() -= 10;
        send(QEvent::MouseMove, at, Qt::LeftButton);
        QTest::qWait(5);
    }
    send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    // Scrolling may still be under way after the release, so this polls for up to three seconds
    // and returns as soon as the list has moved.
    EXPECT_TRUE(QTest::qWaitFor([list] { return list->verticalScrollBar()->value() > 0; }, 3000));
}

// The root's drag-scrolling must leave the mouse to views of selectable text:
// the logs panel on the main screen and a document dialog on the root.
TEST_F(AppRootTest, theMouseSelectsTextInTheLogsAndInADocumentAndTheWheelScrollsThem)
{
    AppLogger logger(m_events, "Quarvo 2.1.2-beta");
    // Enough entries to make the log scroll; the last one reads "entry number 199", which the logs
    // case searches for.
    for (int i = 0; i < 200; ++i) {
        logger.addEntry("entry number " + std::to_string(i), LogServices::main, nullptr, LogLevel::info);
    }
    LogsPanel* logs = nullptr;
    const auto root = mainRoot(
        [&](QWidget* parent) {
            // As the main screen holds it: in a column that scrolls, taller than the window.
            auto* column = new QScrollArea(parent);
            auto* content = new QWidget;
            auto* stack = new QVBoxLayout(content);
            logs = new LogsPanel(logger, m_events, {}, content);
            stack->addWidget(logs);
            // The extra space makes the column itself scrollable, so a drag over the log has two
            // nested scroll areas that could wrongly take it.
            stack->addSpacing(1500);
            column->setWidget(content);
            column->setWidgetResizable(true);
            return column;
        },
        {1280, 900});
    ASSERT_NE(logs, nullptr);

    QTemporaryDir folder;
    QString document;
    // Each paragraph ends in a blank line, which Markdown needs to keep them apart; 120 of them
    // give the dialog something to scroll.
    for (int i = 0; i < 120; ++i) {
        document += QStringLiteral("Paragraph %1 says alpha beta gamma.\n\n").arg(i);
    }
    QDir(folder.path()).mkpath("docs");
    QFile file(QDir(folder.path()).filePath("docs/EULA.md"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document.toUtf8());
    // Closing writes out buffered text before the store gets to read the file.
    file.close();
    AssetStore store(folder.path());
    auto* dialog = new MarkdownDocDialog(MarkdownDocKind::eula, {}, store);
    const DialogHost::DialogId opened = root->dialogHost().open(dialog);
    // The text isn't there as soon as the dialog opens, so events are pumped until it is, for at
    // most 30 seconds.
    ASSERT_TRUE(test::pumpEvents([dialog] { return dialog->hasText(); }, std::chrono::seconds(30)));
    settle();

    struct Case {
        const char* name;
        QAbstractScrollArea* area;
        // textCursor() returns a copy, so it has to be fetched again after each gesture. It goes
        // through a function because QTextEdit and QPlainTextEdit share no base class that offers
        // it.
        std::function<QTextCursor()> cursor;
        // The press lands in the word that begins this text.
        QString anchor;
        QString word;
    };
    QTextBrowser& text = dialog->textView();
    QPlainTextEdit& body = logs->body();
    // The document must come first, since its dialog covers the logs until the end of that pass.
    const Case cases[] = {
        {"document", &text, [&text] { return text.textCursor(); }, QStringLiteral("alpha"), QStringLiteral("alpha")},
        {"logs", &body, [&body] { return body.textCursor(); }, QStringLiteral("number 199"), QStringLiteral("number")},
    };
    // The logs panel lies under the dialog's barrier; the dialog goes once its case is done.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* viewport = c.area->viewport();
        ASSERT_TRUE(viewport->isVisible());
        // Exactly one of these two casts succeeds: QTextBrowser is a QTextEdit, while
        // QPlainTextEdit is a separate class.
        auto* edit = qobject_cast<QTextEdit*>(c.area);
        auto* plain = qobject_cast<QPlainTextEdit*>(c.area);
        QTextCursor found = (edit != nullptr ? edit->document() : plain->document())->find(c.anchor);
        ASSERT_FALSE(found.isNull());
        // find() returns the match as a selection. Moving one character past its start drops the
        // selection and puts the point inside the word, between "a" and "l" of "alpha", so a
        // double click there can't catch a neighbouring word.
        found.setPosition(found.selectionStart() + 1);
        const QPoint start = edit != nullptr ? edit->cursorRect(found).center() : plain->cursorRect(found).center();
        // The first match has to be on screen already: "alpha" in the top paragraph, "number 199"
        // at the end of the log, where that view is expected to stand.
        ASSERT_TRUE(viewport->rect().contains(start));
        const int before = c.area->verticalScrollBar()->value();

        // Press, pull down and to the right in steps, release: a selection, no scrolling.
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QPoint at = start;
        // Ten steps of (8, 6) end 80 pixels to the right of the start and 60 below it.
        for (int step = 0; step < 10; ++step) {
            at += QPoint(8, 6);
            QTest::mouseMove(viewport, at);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        settle();
        EXPECT_TRUE(c.cursor().hasSelection());
        EXPECT_GT(c.cursor().selectedText().size(), 3);
        EXPECT_EQ(c.area->verticalScrollBar()->value(), before) << "a drag over text does not scroll it";

        QTest::mouseDClick(viewport, Qt::LeftButton, {}, start);
        settle();
        EXPECT_EQ(c.cursor().selectedText(), c.word) << "a double click selects the word";

        // The wheel still scrolls: the document down from its top, the logs up from their end.
        const int notch = before > 0 ? 120 : -120;
        QWheelEvent wheel(QPointF(start), viewport->mapToGlobal(QPointF(start)), QPoint(), QPoint(0, notch),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        EXPECT_NE(c.area->verticalScrollBar()->value(), before);

        root->dialogHost().close(opened);
        settle();
    }
}

// The background is copied into each repaint from one drawing of it: over
// the window's cleared pixels the copy gives the pixels the painter draws
// for the whole root (its rounded gradient panel, antialiased), in repaints
// of the whole root, of parts of it and after a resize. The painter's own drawing of
// the parts alone differs from that by at most 1 code value: its gradient
// steps from where each span starts.
TEST_F(AppRootTest, theBackgroundCopiedIntoARepaintIsThePaintersDrawingOfTheWholeRoot)
{
    // Draws the expected background straight into an image of the root's size, limited to the
    // region. Passing the whole rectangle gives the full drawing, passing a case's region gives
    // the drawing of its parts.
    const auto painters = [](QSize size, const QRegion& region) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setClipRegion(region);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient ends on the last pixel, not one past it: for 1280 by 720 it runs from (0,
        // 0) to (1279, 719), and the grey goes from 5 to 15.
        QLinearGradient gradient(QPointF(0, 0), QPointF(size.width() - 1, size.height() - 1));
        gradient.setColorAt(0.0, QColor(0x05, 0x05, 0x05));
        gradient.setColorAt(1.0, QColor(0x0F, 0x0F, 0x0F));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), AppRoot::cornerRadius, AppRoot::cornerRadius);
        return image;
    };
    // Compares images of equal size channel by channel; the shifts pick the four 8-bit channels
    // out of each pixel. The casts to int come before the subtraction, as unsigned values would
    // wrap: 5 - 6 has to give -1, hence a difference of 1.
    const auto largestDifference = [](const QImage& a, const QImage& b) {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                for (const int shift : {0, 8, 16, 24}) {
                    largest = std::max(largest, std::abs(static_cast<int>((p >> shift) & 0xff)
                                                         - static_cast<int>((q >> shift) & 0xff)));
                }
            }
        }
        return largest;
    };
    struct Case {
        const char* name;
        QSize size;
        QRegion region;
    };
    // The second region leaves gaps at columns 855 to 859 and rows 500 to 504, and takes in three
    // of the rounded corners. The third reaches the top right corner, as 600 + 377 is the full
    // width of 977.
    const Case cases[] = {
        {"whole", {1280, 720}, QRegion(0, 0, 1280, 720)},
        {"views apart, corners too",
         {1280, 720},
         QRegion(0, 0, 855, 500) + QRegion(860, 30, 420, 460) + QRegion(0, 505, 1280, 215)},
        {"resized", {977, 611}, QRegion(3, 4, 500, 600) + QRegion(600, 0, 377, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same root serves all cases, so the last one fails if a background drawn for 1280 by
        // 720 is used again at the new size.
        m_root->resize(c.size);
        settle();
        QImage ours(c.size, QImage::Format_ARGB32_Premultiplied);
        ours.fill(Qt::transparent);
        // The region's corner at its own place: root and image coordinates agree.
        m_root->render(&ours, c.region.boundingRect().topLeft(), c.region, QWidget::RenderFlags());
        const QImage whole = painters(c.size, QRegion(QRect(QPoint(0, 0), c.size)));
        const QImage parts = painters(c.size, c.region);
        // A region yields rectangles that don't overlap, cut into horizontal strips, so there can
        // be more than were added: the second case gives five. Pixels outside them are not
        // compared.
        for (const QRect& part : c.region) {
            SCOPED_TRACE(testing::Message() << "part at " << part.x() << "," << part.y());
            EXPECT_EQ(ours.copy(part), whole.copy(part));
            EXPECT_LE(largestDifference(ours.copy(part), parts.copy(part)), 1);
        }
    }
}

// The expected values fix the band at four pixels: x 0 to 3 is the left edge and 4 is not, and at
// a width of 100 the right edge starts at 96. Points outside the size, such as x -1 or 100, belong
// to no edge.
TEST(ResizeEdges, bandsAlongEachSideAndBothAtCorners)
{
    const QSize size(100, 50);
    struct Case {
        QPoint point;
        Qt::Edges edges;
    };
    const Case cases[] = {
        {{50, 25}, {}},
        {{0, 25}, Qt::LeftEdge},
        {{3, 25}, Qt::LeftEdge},
        {{4, 25}, {}},
        {{96, 25}, Qt::RightEdge},
        {{50, 0}, Qt::TopEdge},
        {{50, 49}, Qt::BottomEdge},
        {{1, 1}, Qt::LeftEdge | Qt::TopEdge},
        {{99, 49}, Qt::RightEdge | Qt::BottomEdge},
        {{99, 0}, Qt::RightEdge | Qt::TopEdge},
        {{100, 25}, {}},
        {{-1, 25}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resizeEdgesAt(c.point, size, AppRoot::resizeEdge), c.edges) << c.point.x() << "," << c.point.y();
    }
}

TEST_F(AppRootTest, sourceSelectorOpensOnceAndItsToggleClosesIt)
{
    // The second call finds the dialog open and must neither build nor stack another. Closing
    // drops the content, so the next opening runs the factory again and the count goes to 2.
    m_root->openSourceSelector();
    m_root->openSourceSelector();
    EXPECT_EQ(m_sourceBuilt, 1);
    EXPECT_EQ(m_root->dialogHost().count(), 1);
    EXPECT_TRUE(m_root->isSourceDialogOpen());

    m_root->toggleSourceSelector();
    EXPECT_FALSE(m_root->isSourceDialogOpen());
    EXPECT_EQ(m_root->dialogHost().count(), 0);
    m_root->toggleSourceSelector();
    EXPECT_TRUE(m_root->isSourceDialogOpen());
    EXPECT_EQ(m_sourceBuilt, 2);
    // Three crumbs for five calls' worth of opening and closing: the repeated open leaves none.
    EXPECT_EQ(interactionCrumbs(),
              (std::vector<std::string>{"Opening source dialog", "Closed source dialog", "Opening source dialog"}));
}

TEST_F(AppRootTest, togglesCloseTheirOwnDialogNotTheTopmost)
{
    // The selector is opened first so that it lies below the overview; a toggle that simply closed
    // the top dialog would remove the wrong one.
    m_root->openSourceSelector();
    m_root->openShortcutOverview();
    ASSERT_EQ(m_root->dialogHost().count(), 2);
    EXPECT_TRUE(m_uiState.state().showKeyboardShortcuts);

    m_root->toggleSourceSelector();
    EXPECT_FALSE(m_root->isSourceDialogOpen());
    ASSERT_EQ(m_root->dialogHost().count(), 1);
    EXPECT_EQ(m_root->dialogHost().topContent()->objectName(), "shortcut overview");

    // Now the order is reversed: the reopened selector lies on top, and the overview beneath it
    // has to go, along with its flag in the UI state.
    m_root->openSourceSelector();
    m_root->toggleShortcutOverview();
    EXPECT_FALSE(m_uiState.state().showKeyboardShortcuts);
    ASSERT_EQ(m_root->dialogHost().count(), 1);
    EXPECT_EQ(m_root->dialogHost().topContent()->objectName(), "source selector");
    EXPECT_TRUE(m_root->isSourceDialogOpen());
}

TEST_F(AppRootTest, escapeAndAClickOutsideCloseTheTopDialog)
{
    struct Case {
        const char* what;
        std::function<void(AppRoot&)> act;
        bool closes;
    };
    // The key goes to whatever holds the focus, so the first case also relies on the dialog having
    // given it to its text field. The clicks use the coordinates of the widget they are sent to:
    // (5, 5) is a corner of the host in one case and of the content in the other.
    const Case cases[] = {
        {"Escape in the dialog's text field",
         [](AppRoot&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, true},
        {"a click on the barrier",
         [](AppRoot& root) { QTest::mouseClick(&root.dialogHost(), Qt::LeftButton, {}, QPoint(5, 5)); }, true},
        {"a click inside the dialog",
         [](AppRoot& root) {
             QWidget* content = root.dialogHost().topContent();
             QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(5, 5));
         },
         false},
    };
    for (const Case& c : cases) {
        m_root->openShortcutOverview();
        // The dialog needs its layout and focus before keys and clicks are sent to it.
        settle();
        ASSERT_TRUE(m_uiState.state().showKeyboardShortcuts) << c.what;
        c.act(*m_root);
        EXPECT_EQ(!m_uiState.state().showKeyboardShortcuts, c.closes) << c.what;
        EXPECT_EQ(m_root->dialogHost().count() == 0, c.closes) << c.what;
        // Removes the dialog that the inside click leaves open; after the other cases there is
        // none left to close.
        m_root->dialogHost().closeTop();
    }
}

} // namespace
} // namespace qrw
