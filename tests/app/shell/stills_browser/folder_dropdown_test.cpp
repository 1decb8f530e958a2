// The folder dropdown on a real X display (xcb), or Windows' own platform:
// its fonts are hinted there, and a text cut on whole-pixel advances shows
// cut only there.
#include "app/core/views/widget_test_support.h"
#include "directory_selector.h"
#include "selected_directory_state.h"
#include "still_folders.h"
#include "stills_browser.h"
#include "support/pump_events.h"
#include "support/under_wine.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qrw {
namespace {

using namespace std::chrono_literals;

// The single character U+2026, not three full stops. A cut text is recognised below by holding it.
constexpr QChar ellipsis(0x2026);

// Makes one folder per case, then reads each name twice: in the closed box as the selection moves
// from folder to folder, and in the opened list row by row. The longest whole names, such as
// "Studio B Interviews 2026", have exactly 24 characters; the cut one has 45.
TEST(FolderDropdown, NamesUpTo24CharactersShowWholeLongerOnesKeepBothEndsAndATooltip)
{
#if defined(_WIN32)
    // This comes before the application is made, because the platform plugin is loaded then and a
    // missing display would end the run instead of skipping the test.
    if (test::underWine() && std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "Wine draws the windows platform on an X display, and this run has none";
    }
    test::widgetApp();
    ASSERT_EQ(QGuiApplication::platformName(), "windows");
#else
    test::widgetApp();
    // Another platform, such as offscreen, fails here rather than passing with fonts that are
    // measured differently.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run on an X display";
#endif
    QTemporaryDir documents;
    const QString root = *makeStillsRoot(documents.path()).path;
    struct Case {
        QString name;
        bool whole;
    };
    // Short names too: a text exactly as wide as its row must not be cut.
    const Case cases[] = {{"Set cmq", true},
                          {"20261217", true},
                          {"Studio B Interviews 2026", true},
                          {"Evening News Rehearsal 3", true},
                          {"Rehearsal Camera Two Wide Shot Evening Take 3", false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(QDir(root).mkdir(c.name)) << c.name.toStdString();
    }
    SelectedDirectoryState selection;
    StillsBrowser::Services services;
    services.root.path = root;
    services.selection = &selection;
    StillsBrowser view(std::move(services));
    view.resize(1200, 100);
    view.show();
    DropdownBox& combo = view.directorySelector().dropdown().combo();
    // The rows must all be there before a folder is selected, and the box needs a real width,
    // since the cut depends on it.
    ASSERT_TRUE(test::pumpEvents([&] { return combo.count() == static_cast<int>(std::size(cases)); }, 10s));
    ASSERT_TRUE(test::pumpEvents([&] { return combo.isVisible() && combo.width() > 0; }, 5s));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The folder is chosen through the shared selection, not through the box, so this also
        // checks that the box follows it. Events are processed first so that the text read is the
        // new one.
        selection.set(root + "/" + c.name);
        QApplication::processEvents();
        ASSERT_EQ(combo.currentText(), c.name);
        const QString shown = combo.shownText();
        if (c.whole) {
            EXPECT_EQ(shown.toStdString(), c.name.toStdString()) << "closed";
            EXPECT_TRUE(combo.toolTip().isEmpty());
        } else {
            EXPECT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith("Rehearsal")) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith("Take 3")) << shown.toStdString();
            EXPECT_EQ(combo.toolTip().toStdString(), c.name.toStdString());
        }
    }

    combo.showPopup();
    ASSERT_TRUE(test::pumpEvents([&] { return combo.view()->isVisible(); }, 5s));
    QApplication::processEvents();
    for (int i = 0; i < combo.count(); ++i) {
        const QString name = combo.itemText(i);
        SCOPED_TRACE(name.toStdString());
        // Worked out from the name, because the rows stand in the order of the listing, which need
        // not be that of the cases.
        const bool whole = name.size() <= 24;
        const QString listed = combo.listedText(i);
        const QString tip = combo.itemData(i, Qt::ToolTipRole).toString();
        if (whole) {
            EXPECT_EQ(listed.toStdString(), name.toStdString()) << "in the list";
            EXPECT_TRUE(tip.isEmpty());
        } else {
            // The list may be wide enough for it; cut, it keeps its end.
            if (listed != name) {
                EXPECT_TRUE(listed.contains(ellipsis)) << listed.toStdString();
                EXPECT_TRUE(listed.endsWith("Take 3")) << listed.toStdString();
            }
            EXPECT_EQ(tip.toStdString(), name.toStdString());
        }
    }
    combo.hidePopup();
}

} // namespace
} // namespace qrw
