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
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qrw {
namespace {

using namespace std::chrono_literals;

class StillsBrowserTest : public ::testing::Test {
protected:
    StillsBrowserTest() { test::testApplication<QApplication>(); }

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
        for (int i = 0; i < count; ++i) {
            ReferenceFrame frame;
            frame.width = 2;
            frame.height = 2;
            frame.format = qrw_rocl_pixfmt_rgb_888;
            frame.bytes.assign(12, 0);
            frame.timestamp = StillTime(std::chrono::seconds(1'743'761'700 + i));
            writeReferenceFrameFile(m_documents.path(), folder, frame);
        }
    }

    QTemporaryDir m_documents;
    QString m_root = *makeStillsRoot(m_documents.path()).path;
    SelectedDirectoryState m_selection;
    int m_closed = 0;
};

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
    QFile blocker(documents.path() + "/Quarvo");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const StillsRoot root = makeStillsRoot(documents.path());
    ASSERT_FALSE(root.path);
    // What the red notice of a still captured now carries.
    std::string saveError;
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
    const std::string reason = saveError.substr(saveError.rfind(": "));
    ASSERT_FALSE(reason.empty()) << saveError;
    EXPECT_EQ(root.error, "Cannot create the folder " + stillsRootPath(documents.path()).toStdString() + reason);

    StillsBrowser::Services services;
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
    combo.activated(other);
    EXPECT_EQ(m_selection.read(), listStillFolders(m_root)[static_cast<std::size_t>(other)]);
    const bool interviews = QFileInfo(*m_selection.read()).fileName() == "Interviews";
    ASSERT_TRUE(test::pumpEvents([&] { return !view->stillsList().showsProgress(); }, 30s));
    EXPECT_EQ(view->stillsList().tiles().size(), interviews ? 1u : 0u);
}

// Tiles show as their stills are read; those shown stay as the rest come.
TEST_F(StillsBrowserTest, TilesShowWhileTheRestLoad)
{
    ASSERT_TRUE(QDir(m_root).mkdir("Set A"));
    constexpr int kStills = 4;
    writeStills("Set A", kStills);
    const auto view = browser();
    ASSERT_EQ(m_selection.read(), m_root + "/Set A");
    struct Seen {
        std::size_t tiles;
        StillTile* first;
    };
    std::vector<Seen> whileLoading;
    // Registered after the view's own watch, so the view has updated.
    const StateWatch watch = view->listState().watch([&](const StillsListValue& value) {
        const std::vector<StillTile*> tiles = view->stillsList().tiles();
        if (value.loading && !tiles.empty()) {
            whileLoading.push_back({tiles.size(), tiles.front()});
            EXPECT_FALSE(view->stillsList().showsProgress());
        }
    });
    view->listState().reload();
    ASSERT_TRUE(test::pumpEvents([&] { return !view->listState().read().loading; }, 30s));
    ASSERT_EQ(view->stillsList().tiles().size(), static_cast<std::size_t>(kStills));
    ASSERT_EQ(whileLoading.size(), static_cast<std::size_t>(kStills - 1));
    for (std::size_t i = 0; i < whileLoading.size(); ++i) {
        EXPECT_EQ(whileLoading[i].tiles, i + 1);
        EXPECT_EQ(whileLoading[i].first, view->stillsList().tiles().front());
    }
}

TEST_F(StillsBrowserTest, NewFolderPopupCreatesSelectsAndRefuses)
{
    ASSERT_TRUE(QDir(m_root).mkdir("Set A"));
    const auto view = browser();
    DirectorySelector& selector = view->directorySelector();
    selector.openNewDirectoryDialog();
    NewDirectoryDialog* dialog = selector.newDirectoryDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->width(), NewDirectoryDialog::kWidth);
    EXPECT_EQ(dialog->field().placeholderText(), "Enter Directory Name");
    EXPECT_FALSE(dialog->createButton().isEnabled());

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
    EXPECT_FALSE(QFileInfo::exists(m_documents.path() + "/Quarvo/x"));

    dialog->field().setText("Set B");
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
    ASSERT_TRUE(test::pumpEvents([&] { return !view->listState().read().loading; }, 30s));
    ASSERT_EQ(view->stillsList().tiles().size(), 40u);
    ClosablePanel& panel = view->panel();
    const QRect button = panel.closeButton().geometry();
    const QWidget& list = view->stillsList();
    const QRect listArea(list.mapTo(&panel, QPoint(0, 0)), list.size());
    EXPECT_FALSE(listArea.intersects(button)) << "the tiles scroll under the button";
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
    const auto entry = std::make_shared<const StillEntry>(StillEntry{ReferenceFrame{}, m_root + "/white.qrstill.gz"});
    StillTile tile(entry, {});
    for (IconButton* button : {&tile.clearButton(), &tile.exportButton()}) {
        QImage shot(button->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::white);
        button->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        // The plate's left edge, beside the glyph.
        const QColor plate = shot.pixelColor(2, shot.height() / 2);
        EXPECT_LT(plate.red() + plate.green() + plate.blue(), 3 * 100) << "no plate behind the icon";
        int white = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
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
