#include "closable_panel.h"
#include "directory_selector.h"
#include "icon_action_button.h"
#include "icon_button.h"
#include "new_directory_dialog.h"
#include "open_folder_button.h"
#include "selected_directory_state.h"
#include "still_file.h"
#include "stills_browser.h"
#include "stills_list.h"
#include "support/pump_events.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qrw {
namespace {

using namespace std::chrono_literals;

QApplication& application()
{
    static int argc = 1;
    static char name[] = "quarvo_shell_stills_browser_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

class StillsBrowserTest : public ::testing::Test {
protected:
    StillsBrowserTest() { application(); }

    std::unique_ptr<StillsBrowser> browser()
    {
        StillsBrowser::Services services;
        services.root = m_root;
        services.selection = &m_selection;
        services.onClose = [this] { ++m_closed; };
        auto view = std::make_unique<StillsBrowser>(std::move(services));
        view->resize(900, 100);
        view->show();
        return view;
    }

    QTemporaryDir m_documents;
    QString m_root = *makeStillsRoot(m_documents.path());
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

TEST_F(StillsBrowserTest, ListedFoldersFillTheDropdownAndTheLastIsSelected)
{
    ASSERT_TRUE(QDir(m_root).mkdir("20250404"));
    ASSERT_TRUE(QDir(m_root).mkdir("Interviews"));
    writeReferenceFrameFile(m_documents.path(), QString("Interviews"), [] {
        ReferenceFrame frame;
        frame.width = 2;
        frame.height = 2;
        frame.format = qrw_rocl_pixfmt_rgb_888;
        frame.bytes.assign(12, 0);
        return frame;
    }());
    const auto view = browser();
    QComboBox& combo = view->directorySelector().dropdown().combo();
    ASSERT_EQ(combo.count(), 2);
    const QString last = listStillFolders(m_root).back();
    EXPECT_EQ(m_selection.read(), last);
    EXPECT_EQ(combo.currentText(), QFileInfo(last).fileName());
    // A date folder and a named one carry their own icons.
    for (int i = 0; i < combo.count(); ++i) {
        const uint expected = combo.itemText(i) == "20250404" ? 983684u : 62909u;
        EXPECT_EQ(combo.itemData(i, DirectorySelector::kGlyphRole).toUInt(), expected) << combo.itemText(i).toStdString();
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

    const std::pair<const char*, const char*> refused[] = {
        {"Set A", "Directory already exists"}, {"..", "Invalid directory name"}, {"../x", "Invalid directory name"},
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

} // namespace
} // namespace qrw
