/*
 * Checks that the installed fonts and icons can be found under the names the views use, and that
 * the loading and shutdown screens follow the status text. Font names go through
 * FontRegistry::appFamilyFor(), which turns the family Qt reports into the views' name; the icon
 * check relies on that same mapping. The screen tests share one UIStateNotifier: a test sets a
 * text on it and then reads the screen's label and progress bar. Widths are read after settle(),
 * once the layout has caught up with a resize.
 */
#include "app_events.h"
#include "app_style.h"
#include "font_registry.h"
#include "icons.h"
#include "linear_progress_indicator.h"
#include "loading_screen.h"
#include "shutdown_screen.h"
#include "ui_state_notifier.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

namespace qrw {
namespace {

using test::settle;
using test::widgetApp;

TEST(FontRegistry, mapsReportedFamiliesToTheNamesTheViewsUse)
{
    struct Case {
        QString reported;
        QString app;
    };
    // The first three names have their own spelling in the views, the others come back unchanged.
    // "Open Sans Light" shows that the whole name is matched, not its beginning.
    const Case cases[] = {
        {"Open Sans", "OpenSans"},
        {"Roboto Mono", "RobotoMono"},
        {"Material Icons", "MaterialIcons"},
        {"FluentSystemIcons-Regular", "FluentSystemIcons-Regular"},
        {"Open Sans Light", "Open Sans Light"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontRegistry::appFamilyFor(c.reported), c.app);
    }
}

TEST(FontRegistry, installedFontsResolveByTheViewsNames)
{
    // The application has to exist before fonts are looked up. QFontInfo reports the family really
    // used, so a silent fallback to another font shows up here.
    widgetApp();
    EXPECT_EQ(QFontInfo(QFont("OpenSans")).family(), "Open Sans");
    EXPECT_EQ(QFontInfo(QFont("RobotoMono")).family(), "Roboto Mono");
}

// Qt on Windows loads only sfnt files (TrueType, OpenType); Linux's FreeType
// reads WOFF2 too, so a WOFF2 font would work here and fall back to another
// family there.
TEST(FontRegistry, installedFontsAreTrueTypeOrOpenTypeFiles)
{
    const QDir fonts(FontRegistry::defaultFolder());
    const QStringList files = fonts.entryList(QDir::Files);
    // Without this an empty folder would pass, as the loop would have nothing to check.
    ASSERT_FALSE(files.isEmpty()) << "no fonts in " << fonts.absolutePath().toStdString();
    for (const QString& name : files) {
        QFile file(fonts.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // A font's first four bytes tell its format. The length 4 is spelled out in the comparison
        // because the tag begins with a zero byte, where a plain C string would end. A file
        // shorter than four bytes matches none of the tags.
        const QByteArray tag = file.read(4);
        EXPECT_TRUE(tag == QByteArray("\x00\x01\x00\x00", 4) || tag == "OTTO" || tag == "true")
            << name.toStdString() << " is no TrueType or OpenType file (it starts with \"" << tag.toStdString()
            << "\")";
    }
}

TEST(IconTable, everyIconIsAGlyphOfItsFont)
{
    widgetApp();
    for (const IconGlyph& icon : iconTable) {
        const QFont font(icon.family.toString());
        // Goes there and back: the icon's family is asked for, Qt reports what it found, and that
        // is mapped to the views' spelling again. A missing font gives the fallback's name and
        // fails.
        EXPECT_EQ(FontRegistry::appFamilyFor(QFontInfo(font).family()), icon.family.toString())
            << std::string(icon.name) << ": the font is not installed";
        // The variant for 32-bit code points, since an icon may lie beyond U+FFFF, where a single
        // QChar can't hold it.
        EXPECT_TRUE(QFontMetrics(font).inFontUcs4(icon.codePoint)) << std::string(icon.name) << " has no glyph";
    }
}

// The notifier is built from m_events, so m_events must stay declared before it. The application
// is made in the constructor body, ahead of the test bodies that create the widgets.
class StatusScreenTest : public ::testing::Test {
protected:
    StatusScreenTest() : m_uiState(m_events) { widgetApp(); }

    AppEvents m_events;
    UIStateNotifier m_uiState;
};

TEST_F(StatusScreenTest, loadingStatusLineHasANormalAndAnErrorForm)
{
    LoadingScreen screen(m_uiState);
    screen.resize(1000, 600);
    screen.show();
    settle();
    // The bar takes a fifth of the screen's width: 1000 gives 200 here, and 1500 gives 300 after
    // the second resize.
    EXPECT_EQ(screen.progressBar().width(), 200);

    struct Case {
        std::string text;
        bool isError;
        bool selectable;
        bool progressShown;
        bool statusShown;
    };
    // One screen goes through all rows in turn, so a row also checks that the state of the one
    // before is undone: the third hides the bar that the second still showed and brings back the
    // label it had hidden.
    const Case cases[] = {
        {"Loading settings...", false, false, true, true},
        // The very end of the start: only the progress bar.
        {"", false, false, true, false},
        {"ERROR reading settings file: bad\nYou might need to fix it:\n/home/u/config.json", true, true, false, true},
        // Error texts come from outside: shown as they are, never as markup.
        {"<b>bold</b> &amp; <i>x</i>", true, true, false, true},
    };
    for (const Case& c : cases) {
        m_uiState.setStatusText(c.text, c.isError);
        EXPECT_EQ(screen.statusLabel().text().toStdString(), c.text);
        // Left to guess the format, a QLabel would take the last row's text for rich text and show
        // a bold word in place of the tags.
        EXPECT_EQ(screen.statusLabel().textFormat(), Qt::PlainText);
        EXPECT_EQ(screen.statusLabel().textInteractionFlags().testFlag(Qt::TextSelectableByMouse), c.selectable)
            << c.text;
        EXPECT_EQ(screen.progressBar().isVisible(), c.progressShown) << c.text;
        EXPECT_EQ(screen.statusLabel().isVisible(), c.statusShown) << c.text;
        EXPECT_EQ(screen.statusLabel().font().pixelSize(), LoadingScreen::statusTextSize);
    }
    // The last row was an error, so the label still wears the error style; a normal row added at
    // the end of the table would break this check.
    EXPECT_TRUE(screen.statusLabel().styleSheet().contains(colorRedAccent.name(QColor::HexArgb)));

    screen.resize(1500, 600);
    settle();
    EXPECT_EQ(screen.progressBar().width(), 300);
}

// A token of outside input (a settings value quoted in the error) breaks
// anywhere: neither screen asks for more than a screen's width.
TEST_F(StatusScreenTest, oneLongTokenWrapsInsteadOfWideningTheScreen)
{
    constexpr int kScreenWidth = 1920;
    // The quoted part is 305 characters without a space (two quotes, 300 letters, three dots), so
    // wrapping at words alone can't make it narrower.
    const std::string token = "\"" + std::string(300, 'B') + "...\" (200002 bytes)";
    // Two line breaks give three lines before any wrapping. That is why the height at width 400
    // must exceed three line heights: anything above can come only from the token being broken.
    const std::string text =
        "ERROR reading settings file: " + token + "\nYou might need to fix it:\n/home/u/config.json";
    LoadingScreen loading(m_uiState);
    ShutdownScreen shutdown(m_uiState);
    m_uiState.setStatusText(text, true);
    // Both screens listen to the same notifier, so the one call above reached both, before either
    // was shown. The cast gives them a common type for the loop, and comparing addresses picks the
    // matching label.
    for (QWidget* screen : {static_cast<QWidget*>(&loading), static_cast<QWidget*>(&shutdown)}) {
        QLabel& label = screen == &loading ? loading.statusLabel() : shutdown.statusLabel();
        screen->show();
        settle();
        EXPECT_EQ(label.text().toStdString(), text);
        EXPECT_LE(screen->minimumSizeHint().width(), kScreenWidth);
        EXPECT_LE(screen->sizeHint().width(), kScreenWidth);
        EXPECT_LE(label.sizeHint().width(), kScreenWidth);
        EXPECT_LE(label.minimumSizeHint().width(), 100);
        // At a narrow width the token takes more lines, not more width.
        EXPECT_GT(label.heightForWidth(400), 3 * QFontMetrics(label.font()).height());
        screen->hide();
    }
}

TEST_F(StatusScreenTest, shutdownScreenFollowsTheStatusText)
{
    ShutdownScreen screen(m_uiState);
    screen.resize(800, 600);
    screen.show();
    m_uiState.setStatusText("Shutting down NDI®...");
    // The status text is a std::string in UTF-8, where ® takes two bytes; a wrong decoding would
    // show two characters. There is no settle() before this, so the label must change within the
    // call itself.
    EXPECT_EQ(screen.statusLabel().text(), QString::fromUtf8("Shutting down NDI®..."));
    m_uiState.setStatusText("Closing...");
    EXPECT_EQ(screen.statusLabel().text(), "Closing...");
    settle();
    // A fifth of the width again: 800 gives 160.
    EXPECT_EQ(screen.progressBar().width(), 160);
    EXPECT_TRUE(screen.progressBar().isVisible());
}

} // namespace
} // namespace qrw
