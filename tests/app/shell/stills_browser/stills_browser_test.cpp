/*
 * Runs the stills browser as a real widget over a temporary folder and checks its dropdown, its
 * list of tiles, the new folder popup and the close button. The fixture owns the folder on disk
 * and the selection, and each view borrows that selection, so a test can change it or read it from
 * outside. Folders and stills are written before the view is built, which lists them as it starts.
 * Stills are read in the background, so the tests pump events until reading ends before they look
 * at tiles. The tile icons and the path argument for Explorer are checked without a browser.
 */
#include "closable_panel.h"
#include "directory_selector.h"
#include "explorer_selection.h"
#include "icon_action_button.h"
#include "icon_button.h"
#include "new_directory_dialog.h"
#include "open_folder_button.h"
#include "selected_directory_state.h"
#include "still_file.h"
#include "stills_browser.h"
#include "stills_list.h"
#include "still_tile.h"
#include "support/pump_events.h"
#include "support/test_application.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace qrw {
namespace {

using namespace std::chrono_literals;

// Every test gets a fresh folder, selection and close count. The views are locals of the tests, so
// they are gone before the members they point to.
class StillsBrowserTest : public ::testing::Test {
protected:
    // Widgets need a QApplication, so it is made here, ahead of any test body. The members below
    // are initialised before this line runs and therefore must not need it.
    StillsBrowserTest() { test::testApplication<QApplication>(); }

    // Builds a shown browser on the fixture's root. The selection is handed over as a pointer and
    // the close callback captures the fixture, so the view must not outlive the test. The small
    // height makes it a strip, with the tiles in one row that scrolls sideways.
    std::unique_ptr<StillsBrowser> browser()
    {
        StillsBrowser::Services services;
        services.root.path = m_root;
        services.selection = &m_selection;
        services.onClose = [this] { ++m_closed; };
        auto view = std::make_unique<StillsBrowser>(std::move(services));
        view->resize(900, 100);
        view->show();
        return view;
    }

    // `count` black 2 x 2 stills in `folder`, one second apart.
    void writeStills(const QString& folder, int count)
    {
        // The writer is given the documents folder and a folder name, and finds the stills root
        // below it by itself, so the files land in m_root/folder. The differing times keep the
        // stills apart.
        for (int i = 0; i < count; ++i) {
            ReferenceFrame frame;
            frame.width = 2;
            frame.height = 2;
            frame.format = qrw_rocl_pixfmt_rgb_888;
            // 2 x 2 pixels of 3 bytes each make 12 bytes.
            frame.bytes.assign(12, 0);
            frame.timestamp = StillTime(std::chrono::seconds(1'743'761'700 + i));
            writeReferenceFrameFile(m_documents.path(), folder, frame);
        }
    }

    // Must stay above m_root, whose initialiser uses its path. Being declared first, it is also
    // destroyed last and then removes the files.
    QTemporaryDir m_documents;
    QString m_root = *makeStillsRoot(m_documents.path()).path;
    // Shared by the test and the view: a choice in the dropdown is read back from here.
    SelectedDirectoryState m_selection;
    int m_closed = 0;
};

// With no folder in the root there is nothing to select, so the dropdown falls back to its
// placeholder and the button that opens a folder is hidden. Adding stays possible because the root
// itself exists.
TEST_F(StillsBrowserTest, EmptyRootShowsTheHintAndNoFrames)
{
    const auto view = browser();
    DirectorySelector& selector = view->directorySelector();
    EXPECT_EQ(selector.dropdown().combo().count(), 0);
    EXPECT_EQ(selector.dropdown().combo().placeholderText(), "Select Directory");
    EXPECT_TRUE(view->stillsList().showsEmpty());
    EXPECT_TRUE(selector.addButton().isEnabled());
    EXPECT_FALSE(selector.openButton()->isVisible());
}

TEST_F(StillsBrowserTest, ARootThatCannotBeMadeIsToldInTheWordsOfAFailedSave)
{
    QTemporaryDir documents;
    // A plain file takes the name of a directory on the way to the root, so the root cannot be
    // made. This works for any user, unlike a folder with its write permission removed.
    QFile blocker(documents.path() + "/Quarvo");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const StillsRoot root = makeStillsRoot(documents.path());
    ASSERT_FALSE(root.path);
    // What the red notice of a still captured now carries.
    std::string saveError;
    // Saving into the same documents folder meets the same obstacle, and its message gives the
    // expected wording. The system's reason is thus never spelled out here, where it would differ
    // between platforms.
    try {
        ReferenceFrame frame;
        frame.width = 2;
        frame.height = 2;
        frame.format = qrw_rocl_pixfmt_rgb_888;
        frame.bytes.assign(12, 0);
        writeReferenceFrameFile(documents.path(), QString("Set A"), frame);
    } catch (const std::exception& e) {
        saveError = e.what();
    }
    // Keeps the text from the last colon and space onwards, separator included: "Cannot do this:
    // reason" gives ": reason". It can then be appended directly to the expected sentence.
    const std::string reason = saveError.substr(saveError.rfind(": "));
    ASSERT_FALSE(reason.empty()) << saveError;
    EXPECT_EQ(root.error, "Cannot create the folder " + stillsRootPath(documents.path()).toStdString() + reason);

    StillsBrowser::Services services;
    // The failed root is passed whole, with its error and no path. The selector shows that error
    // and disables adding, as there is nowhere to create a folder.
    services.root = root;
    services.selection = &m_selection;
    StillsBrowser view(std::move(services));
    view.show();
    EXPECT_EQ(view.directorySelector().errorText().toStdString(), "Error: " + root.error);
    EXPECT_FALSE(view.directorySelector().addButton().isEnabled());
}

TEST_F(StillsBrowserTest, ListedFoldersFillTheDropdownAndTheLastIsSelected)
{
    ASSERT_TRUE(QDir(m_root).mkdir("20250404"));
    ASSERT_TRUE(QDir(m_root).mkdir("Interviews"));
    writeStills("Interviews", 1);
    const auto view = browser();
    QComboBox& combo = view->directorySelector().dropdown().combo();
    ASSERT_EQ(combo.count(), 2);
    // The expected folder comes from the listing function rather than a fixed name, so the test
    // does not depend on how the two names are sorted. The dropdown keeps the same order, which
    // lets a row number serve as an index into the listing below.
    const QString last = listStillFolders(m_root).back();
    EXPECT_EQ(m_selection.read(), last);
    EXPECT_EQ(combo.currentText(), QFileInfo(last).fileName());
    // A date folder and a named one carry their own icons.
    for (int i = 0; i < combo.count(); ++i) {
        const uint expected = combo.itemText(i) == "20250404" ? 983684u : 62909u;
        EXPECT_EQ(combo.itemData(i, DirectorySelector::kGlyphRole).toUInt(), expected)
            << combo.itemText(i).toStdString();
    }
    EXPECT_TRUE(view->directorySelector().openButton()->isVisible());

    // Choosing the other folder selects it; the list follows.
    const int other = combo.currentIndex() == 0 ? 1 : 0;
    // Emits the signal a user's choice would send. Setting the current index from code does not
    // emit activated, so the selection would not be told.
    combo.activated(other);
    EXPECT_EQ(m_selection.read(), listStillFolders(m_root)[static_cast<std::size_t>(other)]);
    const bool interviews = QFileInfo(*m_selection.read()).fileName() == "Interviews";
    // The new folder's stills are read in the background. Which folder was the other one depends
    // on the order, hence the two possible counts: one still in Interviews, none in the date
    // folder.
    ASSERT_TRUE(test::pumpEvents([&] { return !view->stillsList().showsProgress(); }, 30s));
    EXPECT_EQ(view->stillsList().tiles().size(), interviews ? 1u : 0u);
}

// As a scrolling list builds its rows: only the tiles in view and a margin
// stand, and only their files are read, wherever the list is scrolled.
TEST_F(StillsBrowserTest, OnlyTheTilesInViewAndAMarginStandAndAreRead)
{
    ASSERT_TRUE(QDir(m_root).mkdir("Set A"));
    constexpr int kStills = 200;
    writeStills("Set A", kStills);
    const auto view = browser();
    ASSERT_EQ(m_selection.read(), m_root + "/Set A");
    StillsList& list = view->stillsList();
    StillsListState& state = view->listState();
    ASSERT_EQ(state.read().files.size(), static_cast<std::size_t>(kStills));
    // Collects the indexes of the files for which the state holds an entry, that is, those that
    // have been read.
    const auto readFiles = [&] {
        std::vector<std::size_t> read;
        for (std::size_t i = 0; i < state.read().files.size(); ++i) {
            if (state.entry(state.read().files[i])) {
                read.push_back(i);
            }
        }
        return read;
    };
    const int viewWidth = list.scrollArea().viewport()->width();
    ASSERT_GT(viewWidth, 0);
    // One tile for each 100 pixels, and two more for those cut off at either end: 1,000 pixels
    // allow 12 tiles.
    const auto bound = [&](int pixels) { return static_cast<std::size_t>(pixels / 100 + 2); };
    // The margin lies on both sides of the view, so it counts twice.
    const std::size_t most = bound(viewWidth + 2 * StillsList::kReadAheadPixels);

    for (const bool atTheEnd : {false, true}) {
        QScrollBar& bar = *list.scrollArea().horizontalScrollBar();
        bar.setValue(atTheEnd ? bar.maximum() : 0);
        // Moving the bar changes which stills are wanted. Both conditions are needed: the state
        // has finished reading and the list has replaced its progress display.
        ASSERT_TRUE(test::pumpEvents([&] { return !state.reading() && !list.showsProgress(); }, 30s));
        const std::vector<StillTile*> tiles = list.tiles();
        ASSERT_FALSE(tiles.empty());
        EXPECT_EQ(tiles.size(), list.standing());
        EXPECT_LE(tiles.size(), most) << "tiles stand beyond the view and its margin";
        // The first file at the start, the last (index 199) at the end. Its tile proves that the
        // list really followed the bar.
        const QString edge = state.read().files[atTheEnd ? kStills - 1 : 0];
        EXPECT_TRUE(std::any_of(tiles.begin(), tiles.end(), [&](StillTile* t) { return t->entry()->path == edge; }));
        for (StillTile* tile : tiles) {
            const QRect shown(tile->mapTo(list.scrollArea().viewport(), QPoint(0, 0)), tile->size());
            // A tile may straddle the edge of the margin, so one tile width of slack is allowed on
            // each side.
            EXPECT_LT(shown.right(), viewWidth + StillsList::kReadAheadPixels + shown.width());
            EXPECT_GT(shown.left(), -StillsList::kReadAheadPixels - shown.width());
        }
    }
    // Read: the tiles of both ends, nothing between.
    EXPECT_LE(readFiles().size(), 2 * most);
}

TEST_F(StillsBrowserTest, NewFolderPopupCreatesSelectsAndRefuses)
{
    ASSERT_TRUE(QDir(m_root).mkdir("Set A"));
    const auto view = browser();
    DirectorySelector& selector = view->directorySelector();
    // Opened through the selector, which hands out the popup while it is open and null once it is
    // gone.
    selector.openNewDirectoryDialog();
    NewDirectoryDialog* dialog = selector.newDirectoryDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->width(), NewDirectoryDialog::kWidth);
    EXPECT_EQ(dialog->field().placeholderText(), "Enter Directory Name");
    EXPECT_FALSE(dialog->createButton().isEnabled());

    // An existing name and three that are not plain folder names: two climb out of the root and
    // one would nest. Each must leave the popup open with its own error.
    const std::pair<const char*, const char*> refused[] = {{"Set A", "Directory already exists"},
                                                           {"..", "Invalid directory name"},
                                                           {"../x", "Invalid directory name"},
                                                           {"a/b", "Invalid directory name"}};
    for (const auto& [name, error] : refused) {
        dialog->field().setText(name);
        QTest::keyClick(&dialog->field(), Qt::Key_Return);
        ASSERT_NE(selector.newDirectoryDialog(), nullptr) << name;
        EXPECT_EQ(dialog->errorText(), error) << name;
    }
    // A refused name must leave no folder behind, not even outside the root.
    EXPECT_FALSE(QFileInfo::exists(m_documents.path() + "/Quarvo/x"));

    dialog->field().setText("Set B");
    // The refusals went through the Return key, this one through the button, so both ways are
    // covered. The popup may go only on a later turn of the event loop, hence the wait at the end.
    dialog->createButton().click();
    EXPECT_TRUE(QFileInfo(m_root + "/Set B").isDir());
    EXPECT_EQ(m_selection.read(), m_root + "/Set B");
    ASSERT_TRUE(test::pumpEvents([&] { return selector.newDirectoryDialog() == nullptr; }, 5s));
}

TEST_F(StillsBrowserTest, CloseButtonClosesTheStrip)
{
    const auto view = browser();
    view->panel().closeButton().click();
    EXPECT_EQ(m_closed, 1);
}

TEST_F(StillsBrowserTest, NoTileLiesUnderTheCloseButton)
{
    ASSERT_TRUE(QDir(m_root).mkdir("Set A"));
    writeStills("Set A", 40);
    const auto view = browser();
    view->listState().reload();
    ASSERT_TRUE(test::pumpEvents([&] { return !view->listState().reading(); }, 30s));
    ASSERT_FALSE(view->stillsList().tiles().empty());
    ClosablePanel& panel = view->panel();
    const QRect button = panel.closeButton().geometry();
    const QWidget& list = view->stillsList();
    // The list is nested deeper than the panel, so its rectangle is mapped into the panel's
    // coordinates before it is compared with the button's.
    const QRect listArea(list.mapTo(&panel, QPoint(0, 0)), list.size());
    EXPECT_FALSE(listArea.intersects(button)) << "the tiles scroll under the button";
    // Finds the topmost child at the button's centre, which may be a part of the button, such as
    // its icon. Finding no child gives null and fails too.
    QWidget* hit = panel.childAt(button.center());
    EXPECT_TRUE(hit == &panel.closeButton() || panel.closeButton().isAncestorOf(hit));
}

} // namespace
} // namespace qrw

namespace qrw {
namespace {

// The clear and export icons of a tile stand on a dark plate: over a white
// thumbnail the plate is dark and the icon white.
TEST_F(StillsBrowserTest, TileIconsReadOnAWhiteThumbnail)
{
    // The entry has an empty frame and a path to a file that is never written; the tile is built
    // from the entry alone.
    const auto entry = std::make_shared<const StillEntry>(StillEntry{ReferenceFrame{}, m_root + "/white.qrstill.gz"});
    StillTile tile(entry, {});
    for (IconButton* button : {&tile.clearButton(), &tile.exportButton()}) {
        QImage shot(button->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::white);
        // Draws the button over the white fill, which stands in for a white thumbnail. Leaving out
        // DrawWindowBackground keeps the widget's own background from covering that fill, so any
        // dark pixel comes from the plate.
        button->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        // The plate's left edge, beside the glyph.
        const QColor plate = shot.pixelColor(2, shot.height() / 2);
        // The three channels must average below 100; bare white would add up to 765.
        EXPECT_LT(plate.red() + plate.green() + plate.blue(), 3 * 100) << "no plate behind the icon";
        int white = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Counts only nearly pure white, so the blended edge pixels of the glyph are left
                // out.
                white += c.red() > 240 && c.green() > 240 && c.blue() > 240 ? 1 : 0;
            }
        }
        EXPECT_GT(white, 4) << "no white icon on the plate";
    }
}

TEST(ExplorerSelectArgument, namesTheFileInTheCanonicalFormExplorerMatches)
{
    const QString working = "C:/Users/U1/Documents";
    const struct {
        QString path;
        QString argument;
    } cases[] = {
        {"C:/Users/U1/Pictures/Still.png", "/select,c:\\users\\u1\\pictures\\still.png"},
        {"C:\\Users\\U1\\Pictures\\Still.png", "/select,c:\\users\\u1\\pictures\\still.png"},
        {"D://Shots\\/A.PNG", "/select,d:\\shots\\a.png"},
        {"C:/Users/U1/Pictures/../Videos/./Still.png", "/select,c:\\users\\u1\\videos\\still.png"},
        // ".." stops at the drive or the share.
        {"C:/../../Still.png", "/select,c:\\still.png"},
        {"//Server/Share/Shots/../../../A.png", "/select,\\\\server\\share\\a.png"},
        // Relative, from the working drive's root, and drive-relative.
        {"Stills/A.png", "/select,c:\\users\\u1\\documents\\stills\\a.png"},
        {"../A.png", "/select,c:\\users\\u1\\a.png"},
        {"/Shots/A.png", "/select,c:\\shots\\a.png"},
        {"c:A.png", "/select,c:\\users\\u1\\documents\\a.png"},
        {"E:A.png", "/select,e:\\a.png"},
        // Lower case beyond ASCII; a comma or a space stays inside the one argument.
        {"C:/Ü/Été, 2.PNG", "/select,c:\\ü\\été, 2.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(explorerSelectArgument(c.path, working), c.argument) << c.path.toStdString();
    }
}

} // namespace
} // namespace qrw
