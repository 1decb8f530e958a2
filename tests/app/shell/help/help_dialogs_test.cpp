/*
 * Drives the help menu, its dialogs and the keyboard shortcut overview with synthetic clicks, keys
 * and wheel events, then reads back their text, geometry and drawn pixels. Most interactive tests
 * build a Window, a root widget with a DialogHost over it, and use topAs to see what an action put
 * on top. Document texts arrive from the event loop through an AssetStore, so tests that read them
 * pump events until hasText turns true. Other tests compare the tables and layout functions with
 * fixed values. An application must exist before any widget, which Window or test::widgetApp sees
 * to.
 */
#include "about_dialog.h"
#include "app_events.h"
#include "app_root.h"
#include "asset_store.h"
#include "build_info.h"
#include "crash_reporter.h"
#include "dialog_host.h"
#include "help_button.h"
#include "help_dialogs.h"
#include "help_links.h"
#include "help_menu.h"
#include "icon_button.h"
#include "key_cap.h"
#include "keyboard_shortcuts_dialog.h"
#include "list_tile_button.h"
#include "markdown_doc_dialog.h"
#include "recording_crash_reporter.h"
#include "shortcut_table.h"
#include "shortcut_tooltip.h"
#include "ui_state_notifier.h"
#include "app/capture/log_recorder.h"
#include "app/core/qt_test_support.h"
#include "app/core/views/widget_test_support.h"
#include "support/link_catcher.h"
#include "support/pump_events.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolTip>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace qrw {
namespace {

using namespace std::chrono_literals;
using test::settle;

// A window-sized view with the navigator over it, as the root view has.
struct Window {
    // Members are initialised in declaration order, so app and root are complete when the host is
    // built on root; keep that order. The settle at the end lets the resize and show take effect
    // before a test measures anything.
    explicit Window(QSize size) : host(new DialogHost(&root))
    {
        root.resize(size);
        root.show();
        settle();
    }
    // The application exists before the first widget.
    QApplication& app = test::widgetApp();
    QWidget root;
    DialogHost* host;
};

// qobject_cast gives null when the top content is of another type, so tests assert the result
// before using it.
template <typename T>
T* topAs(DialogHost& host)
{
    return qobject_cast<T*>(host.topContent());
}

TEST(HelpMenu, entriesCarryTheirTextsIconsTooltipsAndAddresses)
{
    test::widgetApp();
    struct Case {
        QString text;
        std::optional<char32_t> icon;
        HelpMenuEntry::Action action;
        QString address;
        std::optional<QString> tooltip;
    };
    // Listed in menu order, because case i is compared with both entry i and row i. Link entries
    // show their own address as tooltip, the changelog has a text of its own and About has none.
    const Case cases[] = {
        {"Changelog", 62591, HelpMenuEntry::Action::changelog, {}, QStringLiteral("Display Changelog")},
        {"Documentation", 58674, HelpMenuEntry::Action::link, helpLinks::documentation(), helpLinks::documentation()},
        {"Chat\nSupport\nNews", 62089, HelpMenuEntry::Action::link, helpLinks::forum(), helpLinks::forum()},
        {"Homepage", 62555, HelpMenuEntry::Action::link, helpLinks::productPage(), helpLinks::productPage()},
        {"NDI® ver: 6.1.0.0", std::nullopt, HelpMenuEntry::Action::link, "https://ndi.video", "https://ndi.video"},
        {"About", 62628, HelpMenuEntry::Action::about, {}, std::nullopt},
    };
    const std::vector<HelpMenuEntry> entries = helpMenuEntries();
    // Fatal on purpose: the loop indexes the cases and the rows with the same i, so differing
    // sizes would read past an end.
    ASSERT_EQ(entries.size(), std::size(cases));
    HelpMenu menu({});
    ASSERT_EQ(menu.rows().size(), std::size(cases));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(entries[i].text, c.text);
        EXPECT_EQ(entries[i].icon.has_value(), c.icon.has_value());
        if (c.icon) {
            EXPECT_EQ(entries[i].icon->codePoint, *c.icon);
            EXPECT_EQ(entries[i].icon->family, iconFamily::regular);
        }
        EXPECT_EQ(entries[i].action, c.action);
        EXPECT_EQ(entries[i].address, c.address);
        EXPECT_EQ(entries[i].tooltip, c.tooltip);
        // The row's tooltip, without keys, reads as its text and a blank.
        const auto* tooltip = menu.rows()[i]->findChild<ShortcutTooltip*>();
        EXPECT_EQ(tooltip != nullptr, c.tooltip.has_value());
        // A failed EXPECT does not stop the test, so both sides are checked again before they are
        // dereferenced.
        if (tooltip && c.tooltip) {
            EXPECT_EQ(tooltip->text(), *c.tooltip + " ");
        }
    }
    EXPECT_EQ(menu.width(), HelpMenu::menuWidth);
}

TEST(HelpMenu, hoveringChangelogShowsItsTooltipAtOnce)
{
    Window window({800, 600});
    auto* menu = new HelpMenu({});
    window.host->openPopup(menu, {10, 10});
    settle();
    ListTileButton* changelog = menu->rows().front();
    // An event sent by hand does not set this attribute as real pointer movement does, so it is
    // set here for code that asks whether the mouse is over the row.
    changelog->setAttribute(Qt::WA_UnderMouse, true);
    QEnterEvent enter(QPointF(5, 5), changelog->mapTo(&window.root, QPointF(5, 5)),
                      changelog->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(changelog, &enter);
    // No wait: the next turn of the event loop shows it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Display Changelog ");
    // The tooltip belongs to the whole application, not to this window, so it is hidden here
    // rather than left showing for the next test.
    QToolTip::hideText();
}

// Each test gets a fresh 1000 by 700 window and its own recording crash reporter. m_home is
// declared first, so it is in place before the window is built, and m_links collects the addresses
// that the menu opens.
class HelpButtonTest : public ::testing::Test {
protected:
    HelpButtonTest() : m_window({1000, 700})
    {
        auto reporter = std::make_unique<RecordingCrashReporter>();
        installCrashReporter(std::move(reporter));
    }

    // A new child widget is stacked above its siblings, so the host is raised again to lie over
    // the button as it does over the rest of the window. The root is the button's parent, so a
    // test may leave the button alone or delete it early.
    HelpButton* buttonAt(QPoint at)
    {
        auto* button = new HelpButton([this] { return m_window.host; }, 32, &m_window.root);
        button->move(at);
        button->show();
        m_window.host->raise();
        return button;
    }

    // The menu of a button placed there, opened by a click.
    HelpMenu* openMenuAt(QPoint at)
    {
        QTest::mouseClick(buttonAt(at), Qt::LeftButton);
        return topAs<HelpMenu>(*m_window.host);
    }

    test::TemporaryHome m_home;
    Window m_window;
    test::LinkCatcher m_links;
};

TEST_F(HelpButtonTest, theMenuOpensUnderTheButtonAndStaysInsideTheWindow)
{
    struct Case {
        const char* what;
        QPoint button;
        QPoint menuTopLeft;
    };
    // The menu's top sits at 32, the button's lower edge. In the second case a menu starting at x
    // = 960 would cross the right edge of the 1000 wide window, so it is shifted left until its
    // right side meets that edge.
    const Case cases[] = {
        {"below the button", {300, 0}, {300, 32}},
        {"moved in at the right edge", {960, 0}, {1000 - HelpMenu::menuWidth, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HelpButton* button = buttonAt(c.button);
        EXPECT_EQ(button->tooltipText(), "Help ");
        EXPECT_EQ(button->glyph().codePoint, 63033u);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(m_window.host->count(), 1);
        auto* menu = topAs<HelpMenu>(*m_window.host);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->geometry().topLeft(), c.menuTopLeft);
        EXPECT_EQ(menu->width(), HelpMenu::menuWidth);
        // A press beside the menu closes it; the button underneath does not open another.
        QTest::mouseClick(m_window.host, Qt::LeftButton, {}, c.button + QPoint(5, 5));
        // The press lands at the button's corner plus (5, 5), so at (305, 5) in the first case.
        // That is over the button but above the menu's top at 32, so it counts as beside the menu.
        EXPECT_EQ(m_window.host->count(), 0);
        // Removes this case's button so that the next case starts with only its own.
        delete button;
    }
}

TEST_F(HelpButtonTest, everyEntryWorksAndTheMenuStaysOpen)
{
    HelpMenu* menu = openMenuAt({300, 0});
    ASSERT_NE(menu, nullptr);
    const std::vector<HelpMenuEntry> entries = helpMenuEntries();

    // Filled in click order and compared as a whole at the end, so a missing, extra or misplaced
    // address fails, as does a link opened by the changelog or About row.
    std::vector<QUrl> expectedLinks;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].text.toStdString());
        QTest::mouseClick(menu->rows()[i], Qt::LeftButton);
        switch (entries[i].action) {
        case HelpMenuEntry::Action::link:
            expectedLinks.push_back(QUrl(entries[i].address));
            EXPECT_EQ(m_window.host->topContent(), menu);
            break;
        case HelpMenuEntry::Action::changelog: {
            auto* changelog = topAs<MarkdownDocDialog>(*m_window.host);
            ASSERT_NE(changelog, nullptr);
            EXPECT_EQ(changelog->kind(), MarkdownDocKind::changelog);
            EXPECT_EQ(changelog->title(), "Quarvo Changelog");
            // A second choice while it is open makes no second copy.
            QTest::mouseClick(menu->rows()[i], Qt::LeftButton);
            // Two means the menu and one changelog; a second copy would make it three. The click
            // still reaches the row under the dialog because QTest delivers it straight to the
            // widget it is given.
            EXPECT_EQ(m_window.host->count(), 2);
            QTest::mouseClick(&changelog->closeButton(), Qt::LeftButton);
            break;
        }
        case HelpMenuEntry::Action::about: {
            auto* about = topAs<AboutDialog>(*m_window.host);
            ASSERT_NE(about, nullptr);
            EXPECT_EQ(about->title(), "About Quarvo");
            QTest::mouseClick(&about->closeButton(), Qt::LeftButton);
            break;
        }
        }
        // Lets the closing of a dialog finish before the count is taken. Each round must end with
        // the menu alone, since the next one clicks a row of the same menu.
        settle();
        EXPECT_EQ(m_window.host->count(), 1) << "the menu stays open";
        EXPECT_EQ(m_window.host->topContent(), menu);
    }
    EXPECT_EQ(m_links.opened(), expectedLinks);
    // About comes last in the menu but opens no address, so the last link is that of the entry
    // before it.
    EXPECT_EQ(m_links.opened().back().toString(), "https://ndi.video");
}

// The brightest grey of the window's area, as drawn.
int brightest(QWidget& window, const QRect& area)
{
    // Grabbing the window rather than the menu also draws whatever lies over the area, so a
    // dimming layer above the menu shows in the result. An empty area gives 0.
    const QImage image = window.grab(area).toImage();
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            most = std::max(most, qGray(image.pixel(x, y)));
        }
    }
    return most;
}

// The menu stays open under the dialogs it opens: dimmed like the window.
TEST_F(HelpButtonTest, aDialogOpenedFromTheMenuLiesAboveItAndDimsIt)
{
    // Placed far to the right so that the centred about dialog does not cover the menu, which is
    // asserted below once the dialog is open.
    HelpMenu* menu = openMenuAt({780, 0});
    ASSERT_NE(menu, nullptr);
    settle();
    const QRect menuArea = menu->geometry();
    const int lit = brightest(m_window.root, menuArea);
    // The later checks compare with this value, so it must be bright to begin with; a menu drawn
    // dark would make the dimming meaningless.
    ASSERT_GT(lit, 200) << "the menu's white text";

    QTest::mouseClick(menu->rows().back(), Qt::LeftButton);
    auto* about = topAs<AboutDialog>(*m_window.host);
    ASSERT_NE(about, nullptr);
    // If the two overlapped, the dialog's own bright text would be measured as part of the menu
    // area and hide the dimming.
    ASSERT_FALSE(about->geometry().intersects(menuArea));
    settle();
    // Integer arithmetic: with lit at 255 the limit is 255 * 6 / 10 = 153, so the brightest pixel
    // must lose more than two fifths of its grey.
    EXPECT_LT(brightest(m_window.root, menuArea), lit * 6 / 10) << "the menu over the about dialog's barrier";
    const QObjectList order = m_window.host->children();
    // Sibling widgets are stacked in the order of the children list, later ones on top, so a
    // smaller index means that the menu lies under the dialog.
    EXPECT_LT(order.indexOf(menu), order.indexOf(about));

    // The licences over the about dialog, then back: the menu stays under both.
    QTest::mouseClick(&about->documentButton(MarkdownDocKind::thirdPartyLicenses), Qt::LeftButton);
    auto* licences = topAs<MarkdownDocDialog>(*m_window.host);
    ASSERT_NE(licences, nullptr);
    QTest::mouseClick(&licences->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(m_window.host->topContent(), about);
    EXPECT_LT(brightest(m_window.root, menuArea), lit * 6 / 10);

    QTest::mouseClick(&about->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(m_window.host->topContent(), menu);
    // Exact equality, not a limit: any dimming layer left behind after the last dialog closes
    // would change the value.
    EXPECT_EQ(brightest(m_window.root, menuArea), lit) << "lit again once the dialog has gone";
}

TEST_F(HelpButtonTest, aboutOpensEachDocumentOnTopOfItself)
{
    // Opens the about dialog without a menu beneath it, so the host holds one dialog here and two
    // while a document lies on top.
    auto dialogs = HelpDialogs::create([this] { return m_window.host; });
    dialogs->openAbout();
    auto* about = topAs<AboutDialog>(*m_window.host);
    ASSERT_NE(about, nullptr);
    const std::pair<MarkdownDocKind, const char*> documents[] = {
        {MarkdownDocKind::privacyPolicy, "Privacy Policy"},
        {MarkdownDocKind::eula, "End User License Agreement"},
        {MarkdownDocKind::thirdPartyLicenses, "Third Party Licenses"},
    };
    for (const auto& [kind, title] : documents) {
        SCOPED_TRACE(title);
        QTest::mouseClick(&about->documentButton(kind), Qt::LeftButton);
        // Fatal, because the steps below close the top dialog; without a document there, the rest
        // of the round would act on the wrong one.
        ASSERT_EQ(m_window.host->count(), 2);
        auto* document = topAs<MarkdownDocDialog>(*m_window.host);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->kind(), kind);
        EXPECT_EQ(document->title(), title);
        // The installed document arrives from the event loop.
        EXPECT_TRUE(test::pumpEvents([document] { return document->hasText(); }, 30s));
        EXPECT_FALSE(document->textView().toPlainText().isEmpty());
        QTest::mouseClick(&document->closeButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(m_window.host->count(), 1);
        EXPECT_EQ(m_window.host->topContent(), about);
    }
}

TEST(AboutDialog, showsTheBuildsFacts)
{
    test::widgetApp();
    AboutDialog about({}, {});
    const BuildInfo& info = BuildInfo::current();
    struct Row {
        const char* label;
        QString value;
    };
    // rowValue finds a row by its exact label, so the trailing blanks and colons count: "Version:
    // " ends in a blank, "Build Date:" does not, and "Framework Commit" has no colon at all.
    const Row rows[] = {
        {"Designed and developed by: ", aboutCredits::developer},
        {"Idea, testing and technical consulting: ", aboutCredits::consultant},
        {"Version: ", "2.1.2-beta"},
        {"Build: ", QString::fromUtf8(sourceCommit().data(), static_cast<qsizetype>(sourceCommit().size()))},
        {"Build Date:", buildDateText(buildTimestamp())},
        {"Framework Version:", QString::fromStdString(info.toolkitVersion)},
        {"Framework Channel:", QString::fromStdString(info.toolkitChannel)},
        {"Framework Commit", QString::fromStdString(info.toolkitRevision)},
        {"Language Version:", QString::fromStdString(info.runtimeVersion)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(about.rowValue(row.label), row.value) << row.label;
    }
    // A full SHA-1 commit hash in hexadecimal has 40 characters, so a shortened one fails here.
    EXPECT_EQ(about.rowValue("Build: ").size(), 40);
    // The row comparison above would also pass if both sides were empty, so this one is checked
    // for content.
    EXPECT_FALSE(about.rowValue("Framework Version:").isEmpty());
}

// The input is milliseconds since 1970 in UTC. 1743825632310 is 04:00:32.310 UTC, which two hours
// of offset turn into 06:00:32.310, with the milliseconds kept.
TEST(AboutDialog, theBuildDateIsTheLocalTimeOfTheBuild)
{
    // The test runs at UTC+2 (TZ of this test program).
    EXPECT_EQ(buildDateText(1'743'825'632'310), "2025-04-05T06:00:32.310");
    // Zero is an ordinary time, the start of 1970, and must not be taken for a missing one; an
    // empty optional is what gives N/A.
    EXPECT_EQ(buildDateText(0), "1970-01-01T02:00:00.000");
    EXPECT_EQ(buildDateText(std::nullopt), "N/A");
}

// Documents in a folder of their own, as the installation holds them.
class DocumentFolder {
public:
    // Creates the folders in the key first, such as docs for docs/EULA.md. Opening for writing
    // truncates, so a second write to the same key replaces the text, and the file is closed when
    // the method returns, so a reader then finds all of it.
    void write(const QString& key, const QByteArray& text)
    {
        QDir(m_dir.path()).mkpath(QFileInfo(key).path());
        QFile file(QDir(m_dir.path()).filePath(key));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

TEST(DocumentBox, followsTheWindow)
{
    struct Case {
        QSize window;
        QSize box;
    };
    // The box takes four fifths of each side of the window, with the width capped at 1200. For
    // 2000 by 800 that is 1600, cut to 1200, by 640; for 1280 by 720 it is 1024 by 576, below the
    // cap.
    const Case cases[] = {
        {{1000, 800}, {800, 640}},
        {{2000, 800}, {1200, 640}},
        {{1500, 1000}, {1200, 800}},
        {{1280, 720}, {1024, 576}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(documentBoxSize(c.window), c.box) << c.window.width() << " x " << c.window.height();
    }

    DocumentFolder folder;
    folder.write("CHANGELOG.md", "# Changes\n");
    AssetStore store(folder.path());
    Window window({1000, 800});
    auto* dialog = new MarkdownDocDialog(MarkdownDocKind::changelog, {}, store);
    window.host->open(dialog);
    settle();
    EXPECT_EQ(dialog->textView().size(), QSize(800, 640));
    // Resizes under the open dialog, which must follow by itself: four fifths of 2000 is 1600,
    // capped at 1200, and four fifths of 1000 is 800. The centre is checked as well, since a box
    // that only grew would drift off it.
    window.root.resize(2000, 1000);
    settle();
    EXPECT_EQ(dialog->textView().size(), QSize(1200, 800));
    EXPECT_EQ(dialog->geometry().center(), window.host->rect().center());
}

// Serves documents from a temporary folder, so a test writes the file it needs before opening a
// dialog on m_store. The store is shared with the dialogs: what one of them loads shows up in
// m_store.isCached.
class MarkdownDocTest : public ::testing::Test {
protected:
    // m_folder is declared before m_store, so its path exists when the store is built from it.
    MarkdownDocTest() : m_window({1000, 800}), m_store(m_folder.path()) {}

    test::TemporaryHome m_home;
    DocumentFolder m_folder;
    Window m_window;
    AssetStore m_store;
    test::LinkCatcher m_links;
};

TEST_F(MarkdownDocTest, linksShowButDoNothingAndTheTextCanBeCopied)
{
    m_folder.write("docs/EULA.md", "# Terms\n\nRead [the page](https://example.invalid/terms) first.\n");
    auto* dialog = new MarkdownDocDialog(MarkdownDocKind::eula, {}, m_store);
    m_window.host->open(dialog);
    EXPECT_FALSE(dialog->hasText()) << "the text arrives from the event loop";
    EXPECT_TRUE(dialog->textView().toPlainText().isEmpty());
    ASSERT_TRUE(test::pumpEvents([dialog] { return dialog->hasText(); }, 30s));
    settle();
    QTextBrowser& view = dialog->textView();
    EXPECT_EQ(view.toPlainText(), "Terms\nRead the page first.");

    // Click the middle of the link's first word.
    QTextCursor cursor(view.document());
    // Each paragraph break counts as one character both in the plain text and in cursor positions,
    // so an index into one serves as the other. The phrase starts at 11, and adding 2 puts the
    // cursor inside "the".
    cursor.setPosition(static_cast<int>(view.toPlainText().indexOf("the page")) + 2);
    const QPoint onLink = view.cursorRect(cursor).center();
    // Proves that the point really lies on the link; otherwise a click that missed it would pass
    // the checks below for the wrong reason.
    ASSERT_EQ(view.anchorAt(onLink), "https://example.invalid/terms");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, onLink);
    settle();
    EXPECT_TRUE(m_links.opened().empty());
    // A QTextBrowser that follows a link loads it as its own source and replaces the text, so this
    // and the next check rule out navigation inside the view, as the one above rules out opening
    // it elsewhere.
    EXPECT_TRUE(view.source().isEmpty());
    EXPECT_EQ(view.toPlainText(), "Terms\nRead the page first.");

    view.selectAll();
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Terms\nRead the page first.");
}

TEST_F(MarkdownDocTest, aCopyHoldsOnlyTheSelectedCharacters)
{
    m_folder.write("docs/EULA.md", "# Terms\n\nFirst read this.\n\n- local files\n- the network\n\nLast.\n");
    auto* dialog = new MarkdownDocDialog(MarkdownDocKind::eula, {}, m_store);
    m_window.host->open(dialog);
    ASSERT_TRUE(test::pumpEvents([dialog] { return dialog->hasText(); }, 30s));
    settle();
    QTextBrowser& view = dialog->textView();
    const QString all = view.toPlainText();
    // The selection starts where the first text is found and runs for the length of the second.
    // "files\nthe network" is 17 characters, the break counting as one. Bullet marks are not part
    // of the document's text and must not turn up in the copy.
    const struct {
        const char* from;
        const char* selected;
    } cases[] = {
        {"local", "local"},              // inside a bullet
        {"files", "files\nthe network"}, // across two bullets
        {"Terms", "Terms"},              // a heading
        {"read this", "read this"},      // a paragraph
        {"this.", "this.\nlocal"},       // from a paragraph into a bullet
    };
    for (const auto& c : cases) {
        const QString selected = QString::fromUtf8(c.selected);
        const qsizetype start = all.indexOf(QString::fromUtf8(c.from));
        ASSERT_GE(start, 0) << c.from;
        QTextCursor cursor(view.document());
        cursor.setPosition(static_cast<int>(start));
        // The first call sets both ends of the selection; KeepAnchor then moves only the position
        // and leaves the start in place.
        cursor.setPosition(static_cast<int>(start + selected.size()), QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        // Emptied for each case so that text left from an earlier copy cannot satisfy the
        // comparison.
        QGuiApplication::clipboard()->clear();
        // Goes through the key handling of the view, the way a user copies, rather than calling
        // copy directly.
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), selected) << c.from;
    }
}

TEST_F(MarkdownDocTest, aDialogClosedBeforeItsTextArrivesDropsIt)
{
    m_folder.write("CHANGELOG.md", "# Changes\n");
    // Opened and closed with no turn of the event loop in between, so the dialog is gone before
    // its load gets a chance to run.
    const DialogHost::DialogId id = m_window.host->open(new MarkdownDocDialog(MarkdownDocKind::changelog, {}, m_store));
    m_window.host->close(id);
    settle();
    EXPECT_FALSE(m_store.isCached("CHANGELOG.md")) << "nobody was left to read it for";

    // A later dialog reads it once; the store keeps it.
    auto* open = new MarkdownDocDialog(MarkdownDocKind::changelog, {}, m_store);
    m_window.host->open(open);
    ASSERT_TRUE(test::pumpEvents([open] { return open->hasText(); }, 30s));
    EXPECT_TRUE(m_store.isCached("CHANGELOG.md"));
    // Changes the file behind the store's back. The third dialog must still show "Changes", which
    // can only come from the kept copy, as a fresh read would give "Rewritten".
    m_folder.write("CHANGELOG.md", "# Rewritten\n");
    auto* again = new MarkdownDocDialog(MarkdownDocKind::changelog, {}, m_store);
    m_window.host->open(again);
    ASSERT_TRUE(test::pumpEvents([again] { return again->hasText(); }, 30s));
    EXPECT_EQ(again->textView().toPlainText(), "Changes");
}

TEST_F(MarkdownDocTest, aMissingDocumentIsLoggedAndTheBoxStaysEmpty)
{
    // Created before the dialog so that it is already listening when the load fails.
    test::LogRecorder log;
    auto* dialog = new MarkdownDocDialog(MarkdownDocKind::privacyPolicy, {}, m_store);
    m_window.host->open(dialog);
    // Waits for the log entry because hasText stays false for a missing document and would only
    // run into the timeout.
    ASSERT_TRUE(test::pumpEvents([&log] { return !log.entries().empty(); }, 30s));
    EXPECT_EQ(log.entries().back().message, "Unable to load asset: docs/PRIVACY_POLICY.md");
    EXPECT_EQ(log.entries().back().level, LogLevel::warning);
    EXPECT_FALSE(dialog->hasText());
    EXPECT_TRUE(dialog->textView().toPlainText().isEmpty());
}

TEST(MarkdownDocStyles, headingsAndRulesFollowTheirDocument)
{
    test::widgetApp();
    struct Case {
        MarkdownDocKind kind;
        QString title;
        char32_t icon;
        QString key;
        int level2Size;
        int level2Above;
        int ruleAbove;
    };
    // A 0 in either of the last two columns means that the margin is not checked for that
    // document, not that it must be zero.
    const Case cases[] = {
        {MarkdownDocKind::changelog, "Quarvo Changelog", 62591, "CHANGELOG.md", 20, 0, 0},
        {MarkdownDocKind::privacyPolicy, "Privacy Policy", 59280, "docs/PRIVACY_POLICY.md", 20, 16, 16},
        {MarkdownDocKind::eula, "End User License Agreement", 58610, "docs/EULA.md", 20, 0, 0},
        {MarkdownDocKind::thirdPartyLicenses, "Third Party Licenses", 62079, "docs/THIRD_PARTY_LICENSES.md", 25, 32,
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const MarkdownDocInfo& info = markdownDocInfo(c.kind);
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(info.icon.codePoint, c.icon);
        EXPECT_EQ(info.assetKey, c.key);

        QTextDocument document;
        document.setMarkdown("# One\n\ntext\n\n## Two\n\n---\n\nafter\n");
        styleMarkdownDocument(document, info.style);
        const QTextBlock one = document.begin();
        // The sample parses into the blocks "One", "text", "Two", an empty one for the rule, and
        // "after". Two steps from the first therefore reach the second heading, and one more the
        // rule; the asserts below confirm it.
        const QTextBlock two = one.next().next();
        const QTextBlock rule = two.next();
        ASSERT_EQ(one.text(), "One");
        ASSERT_EQ(two.text(), "Two");
        // The size of the text as drawn, not only of the block.
        EXPECT_EQ(one.begin().fragment().charFormat().font().pixelSize(), 30);
        EXPECT_EQ(one.begin().fragment().charFormat().fontWeight(), QFont::Bold);
        EXPECT_EQ(one.blockFormat().topMargin(), 16);
        EXPECT_EQ(two.begin().fragment().charFormat().font().pixelSize(), c.level2Size);
        if (c.level2Above > 0) {
            EXPECT_EQ(two.blockFormat().topMargin(), c.level2Above);
        }
        EXPECT_TRUE(rule.text().isEmpty());
        // setMarkdown marks a rule with this property, and Qt paints a line for any block that has
        // it, so styling must remove it or the rule would be drawn twice.
        EXPECT_FALSE(rule.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            << "the view draws the rules itself";
        // Used only as a switch here; the margins themselves are compared with the dialog's own
        // constants.
        if (c.ruleAbove > 0) {
            EXPECT_EQ(rule.blockFormat().topMargin(), MarkdownDocDialog::ruleAbove);
            EXPECT_EQ(rule.blockFormat().bottomMargin(), MarkdownDocDialog::ruleBelow);
        }
    }
}

TEST(ShortcutGrid, threeCellsARowFromHalfAWindowOf700)
{
    struct Case {
        double window;
        int columns;
        double cell;
    };
    // The box is half the window, and its width picks the columns: 1400 gives 700 and three cells,
    // 1398 gives 699 and two of 349.5. A window of width 0 still gives two columns, with cells of
    // width 0.
    const Case cases[] = {
        {1600, 3, 800.0 / 3}, {1400, 3, 700.0 / 3}, {1398, 2, 349.5}, {1200, 2, 300}, {0, 2, 0},
    };
    for (const Case& c : cases) {
        const ShortcutGridLayout grid = shortcutGridLayout(c.window);
        EXPECT_EQ(grid.columns, c.columns) << c.window;
        EXPECT_DOUBLE_EQ(grid.cellWidth, c.cell) << c.window;
        EXPECT_DOUBLE_EQ(grid.boxWidth, c.window / 2) << c.window;
    }
    EXPECT_NEAR(shortcutGridLayout(1600).cellWidth, 266.67, 0.005);
}

TEST(KeyCaps, symbolsForArrowsAndDeleteLabelsForTheRest)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QStringList caps;
        int firstBoxWidth;
    };
    // The widths fit 25 plus 2 for each character: "Q" gives 27, "F11" 31, "Escape" 37 and "ctrl"
    // 33. Modifiers come before the key in the fixed order ctrl, shift, alt, whatever order the
    // flags are combined in.
    const Case cases[] = {
        {Qt::Key_Delete, {}, {"⌫"}, 27},
        {Qt::Key_Q, {}, {"Q"}, 27},
        {Qt::Key_F11, {}, {"F11"}, 31},
        {Qt::Key_F1, {}, {"F1"}, 29},
        {Qt::Key_Right, {}, {"→"}, 27},
        {Qt::Key_Left, {}, {"←"}, 27},
        {Qt::Key_Up, {}, {"↑"}, 27},
        {Qt::Key_Down, {}, {"↓"}, 27},
        {Qt::Key_Escape, {}, {"Escape"}, 37},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, {"ctrl", "⇧", "alt", "S"}, 33},
    };
    for (const Case& c : cases) {
        const QStringList caps = keyCapTexts(c.key, c.modifiers);
        EXPECT_EQ(caps, c.caps) << c.caps.join('+').toStdString();
        // Measures only the first cap, which is "ctrl" in the combined case; the height is 25 for
        // each.
        EXPECT_EQ(keyCapBoxSize(caps.front()), QSize(c.firstBoxWidth, 25)) << caps.front().toStdString();
    }
}

TEST(KeyboardShortcutsDialog, oneCellARowOfTheTableInTableOrder)
{
    struct Case {
        int window;
        int columns;
        std::vector<int> firstRowLefts;
        std::vector<int> firstRowWidths;
    };
    // Cell edges are rounded, not widths. At 1600 the box is 800 and its edges fall at 0, 266.67,
    // 533.33 and 800, rounded to 0, 267, 533 and 800; the differences are 267, 266 and 267, so the
    // cells meet without gaps.
    const Case cases[] = {
        {1600, 3, {0, 267, 533}, {267, 266, 267}},
        {1200, 2, {0, 300}, {300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        Window window({c.window, 900});
        auto* dialog = new KeyboardShortcutsDialog({});
        window.host->open(dialog);
        settle();
        EXPECT_EQ(dialog->gridLayout().columns, c.columns);
        // Cells run parallel to the shortcut table, and the loop indexes both with the same i, so
        // a differing size has to stop the test.
        ASSERT_EQ(dialog->cells().size(), shortcutTable.size());
        for (std::size_t i = 0; i < shortcutTable.size(); ++i) {
            QWidget* cell = dialog->cells()[i];
            EXPECT_EQ(cell->objectName().toStdString(), enumText(shortcutTable[i].action));
            const auto caps = cell->findChildren<KeyCap*>();
            ASSERT_EQ(caps.size(), 1) << "no modifiers, so one cap and no +";
            EXPECT_EQ(caps[0]->text(), keyCapText(shortcutTable[i].activator.key));
            const std::size_t column = i % static_cast<std::size_t>(c.columns);
            if (i < static_cast<std::size_t>(c.columns)) {
                EXPECT_EQ(cell->x(), c.firstRowLefts[column]);
                EXPECT_EQ(cell->width(), c.firstRowWidths[column]);
                EXPECT_EQ(cell->y(), 0);
            } else {
                // Each cell sits under the one a row before it.
                EXPECT_EQ(cell->x(), dialog->cells()[i - static_cast<std::size_t>(c.columns)]->x());
                EXPECT_GT(cell->y(), dialog->cells()[i - static_cast<std::size_t>(c.columns)]->y());
            }
        }
        // These three checks name fixed places in the table: F11 last, delete at index 3 and Q at
        // index 6. Reordering the table means changing them too.
        const QWidget* f11 = dialog->cells().back();
        EXPECT_EQ(f11->findChild<KeyCap*>()->boxSize(), QSize(31, 25));
        EXPECT_EQ(dialog->cells()[3]->findChild<KeyCap*>()->text(), "⌫");
        EXPECT_EQ(dialog->cells()[6]->findChild<KeyCap*>()->text(), "Q");
        EXPECT_EQ(dialog->geometry().center(), window.host->rect().center());
    }
}

TEST(KeyboardShortcutsDialog, inASmallWindowTheWheelBringsEveryCellIntoSight)
{
    Window window({800, 600});
    auto* dialog = new KeyboardShortcutsDialog({});
    window.host->open(dialog);
    settle();
    // QRect::bottom is the top plus the height minus one, so the lowest row still inside a window
    // 600 high is 599.
    EXPECT_LE(dialog->geometry().bottom(), window.root.height() - 1) << "the dialog stays inside the window";
    QScrollArea& view = dialog->cellsView();
    QWidget* viewport = view.viewport();
    // The part of the window through which cells can be seen. It stays put while the cells scroll
    // beneath it, so it is worked out once and used for all later checks.
    const QRect shownInWindow(viewport->mapTo(&window.root, QPoint(0, 0)), viewport->size());
    EXPECT_TRUE(window.root.rect().contains(shownInWindow));
    // Without a scroll range every cell would be visible from the start and the wheel would have
    // nothing to prove.
    ASSERT_GT(view.verticalScrollBar()->maximum(), 0) << "the cells are higher than 600 px allow";
    EXPECT_GE(viewport->width(), dialog->cells().front()->parentWidget()->width()) << "the bar takes no cell width";
    // The cells lie on the dark panel, not on a filled scroll view.
    const QColor under = dialog->grab().toImage().pixelColor(viewport->mapTo(dialog, QPoint(2, 2)));
    EXPECT_LT(std::max({under.red(), under.green(), under.blue()}), 64) << under.name().toStdString();

    // The whole cell must lie inside the visible part; one cut off at the edge does not count. The
    // position is mapped afresh on each call, since scrolling moves the cells.
    const auto inSight = [&](const QWidget* cell) {
        const QRect rect(cell->mapTo(&window.root, QPoint(0, 0)), cell->size());
        return shownInWindow.contains(rect);
    };
    const QWidget* last = dialog->cells().back(); // F11, after O and H
    EXPECT_TRUE(inSight(dialog->cells().front()));
    EXPECT_FALSE(inSight(last));
    // The wheel over the cells, as a user scrolls (a sent event goes to the
    // viewport itself: only the system's own events travel up from a cell).
    for (int i = 0; i < 50 && !inSight(last); ++i) {
        // The limit of 50 turns ends the loop if the view does not scroll, so the test then fails
        // in the checks below instead of hanging.
        const QPointF at = viewport->rect().center();
        // An angle delta of -120 is one notch of an ordinary wheel towards the user, which scrolls
        // down.
        QWheelEvent wheel(at, viewport->mapToGlobal(viewport->rect().center()), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        settle();
    }
    for (const ShortcutAction action :
         {ShortcutAction::toggleLogs, ShortcutAction::toggleShortcutOverview, ShortcutAction::toggleFullscreen}) {
        const auto found = std::find_if(shortcutTable.begin(), shortcutTable.end(),
                                        [action](const ShortcutEntry& entry) { return entry.action == action; });
        ASSERT_NE(found, shortcutTable.end());
        // The distance from the start of the table is also the index of the cell, as cells are
        // kept in table order. Looking entries up by action keeps this check independent of their
        // places.
        const QWidget* cell = dialog->cells()[static_cast<std::size_t>(found - shortcutTable.begin())];
        EXPECT_TRUE(inSight(cell)) << enumText(action);
    }
}

TEST(KeyboardShortcutsDialog, theRootOpensItAndItsCloseButtonClosesIt)
{
    test::widgetApp();
    installCrashReporter(std::make_unique<RecordingCrashReporter>());
    AppEvents events;
    UIStateNotifier uiState(events);
    AppRoot::Parts parts;
    // The root supplies the close callback and the dialog's close button runs it, so the root
    // learns of the closing and can clear its flag as well as take the dialog down.
    parts.shortcutOverview = [](std::function<void()> close) { return new KeyboardShortcutsDialog(std::move(close)); };
    AppRoot root(uiState, std::move(parts));
    root.resize(1600, 900);
    root.show();
    settle();
    root.openShortcutOverview();
    auto* dialog = topAs<KeyboardShortcutsDialog>(root.dialogHost());
    ASSERT_NE(dialog, nullptr);
    // The state has to follow the dialog both ways: set while it is open, and cleared again at the
    // end after the close button.
    EXPECT_TRUE(uiState.state().showKeyboardShortcuts);
    // Half of the root's 1600 is 800, which is past the 700 needed for three columns.
    EXPECT_EQ(dialog->gridLayout().columns, 3);
    QTest::mouseClick(&dialog->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(root.dialogHost().count(), 0);
    EXPECT_FALSE(uiState.state().showKeyboardShortcuts);
}

} // namespace
} // namespace qrw
