/*
 * Checks the small widgets that several views share: tooltips with shortcuts, icon buttons, the
 * count badge, the closable panel, the open-folder button and the dropdown. Most tests change a
 * widget's fields or send it real mouse and key events, then read its state or count the
 * callbacks. The dropdown's drawing is checked by pixels: the widget is grabbed as an image on a
 * black background and the bright parts are measured. Widgets need the application first, so such
 * tests begin with widgetApp(); the pure functions for text, colour and row layout are tested
 * without it.
 */
#include "closable_panel.h"
#include "count_badge.h"
#include "icon_action_button.h"
#include "open_folder_button.h"
#include "option_dropdown.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace qrw {
namespace {

using test::settle;
using test::widgetApp;

TEST(ShortcutTooltip, textNamesTheKeysInBrackets)
{
    struct Case {
        std::optional<ShortcutKeys> keys;
        QString expected;
    };
    // No shortcut and an empty one differ: the first leaves "Help " with its trailing space, the
    // second adds empty brackets. The last row reads "[H + +]" because the second plus is the key
    // itself and the first the separator.
    const Case cases[] = {
        {std::nullopt, "Help "},
        {ShortcutKeys{}, "Help []"},
        {ShortcutKeys{Qt::Key_F1}, "Help [F1]"},
        {ShortcutKeys{Qt::Key_F1, Qt::Key_S}, "Help [F1 + S]"},
        {ShortcutKeys{Qt::Key_F11}, "Help [F11]"},
        {ShortcutKeys{Qt::Key_Escape, Qt::Key_Delete}, "Help [Escape + Delete]"},
        // Characters show in upper case, also those Qt codes in lower case.
        {ShortcutKeys{'h', Qt::Key_Plus}, "Help [H + +]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortcutTooltip::text("Help", c.keys), c.expected);
    }
}

TEST(IconActionButton, iconColourFollowsActionAndActiveFlag)
{
    const auto action = [] {};
    const QColor highlight(Qt::green);
    const QColor own(Qt::yellow);
    struct Case {
        bool hasAction;
        std::optional<bool> active;
        std::optional<QColor> iconColor;
        std::optional<QColor> highlightColor;
        QColor expected;
    };
    // The rows fix the order of precedence. Without an action the disabled colour wins over
    // everything else. An active button takes the highlight colour, or the general active colour
    // if it has none. Otherwise its own icon colour counts, and white if that is missing too.
    const Case cases[] = {
        {false, true, own, highlight, colorDisabledIcon},
        {false, std::nullopt, std::nullopt, std::nullopt, colorDisabledIcon},
        {true, true, own, std::nullopt, colorActiveIcon},
        {true, true, own, highlight, highlight},
        {true, false, own, highlight, own},
        {true, std::nullopt, std::nullopt, highlight, QColor(Qt::white)},
    };
    for (const Case& c : cases) {
        IconActionButton::Fields fields;
        if (c.hasAction) {
            fields.onPressed = action;
        }
        fields.active = c.active;
        fields.iconColor = c.iconColor;
        fields.highlightColor = c.highlightColor;
        EXPECT_EQ(IconActionButton::iconColorFor(fields), c.expected);
    }
}

TEST(IconActionButton, runsItsActionOnlyWhenEnabledAndNotBusy)
{
    widgetApp();
    int presses = 0;
    IconActionButton::Fields fields{.label = "Capture", .onPressed = [&presses] { ++presses; }, .icon = icons::video};
    IconActionButton button(fields);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // The trailing space is that of a tooltip text without a shortcut.
    EXPECT_EQ(button.tooltipText(), "Capture ");

    // The action is still set, so being busy is the only thing that can stop this click. The size
    // must also stay at 45 by 45.
    fields.busy = true;
    button.setFields(fields);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(button.size(), QSize(45, 45));

    // Busy is cleared along with removing the action, so the disabled state below comes from the
    // missing action alone.
    fields.busy = std::nullopt;
    fields.onPressed = nullptr;
    button.setFields(fields);
    EXPECT_FALSE(button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

TEST(CountBadge, showsZeroWhenEnabledAndLetsClicksThrough)
{
    widgetApp();
    int clicks = 0;
    // Made without a parent and handed to the badge. The hit test below finds it among the badge's
    // children, so the badge deletes it, and the test must not.
    auto* child = new QPushButton("Logs");
    QObject::connect(child, &QPushButton::clicked, [&clicks] { ++clicks; });
    CountBadge badge(child, 0, true);
    badge.resize(60, 45);
    badge.show();
    settle();
    EXPECT_TRUE(badge.isBadgeShown());
    // A count of zero is still shown; the enabled flag decides whether the badge appears, not the
    // number.
    EXPECT_EQ(badge.badgeText(), "0");
    // The badge sits over the child's top right corner; the press reaches the child.
    const QPoint underBadge(badge.width() - CountBadge::overhang - 3, 3);
    // Asks Qt which child a press at this point would reach. QTest sends its click straight to the
    // widget it is given, so clicking the button alone would prove nothing about the badge lying
    // over it.
    QWidget* hit = badge.childAt(underBadge);
    ASSERT_EQ(hit, child);
    // The point is in the badge's coordinates and has to be translated to the child's.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&badge, underBadge));
    EXPECT_EQ(clicks, 1);

    badge.setBadgeEnabled(false);
    EXPECT_FALSE(badge.isBadgeShown());
}

// A window with a line edit outside the panel and another inside it, so that the focus has
// somewhere to go on either side. The panel's callback only counts and doesn't remove the panel,
// which lets a test close it several times.
class ClosablePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&m_window);
        m_outside = new QLineEdit(&m_window);
        // Has no parent here because the panel gets it as its content; m_outside belongs to the
        // window directly.
        m_inside = new QLineEdit;
        m_panel = new ClosablePanel([this] { ++m_closes; }, m_inside, Qt::AlignTop | Qt::AlignRight, &m_window);
        layout->addWidget(m_outside);
        layout->addWidget(m_panel);
        m_window.resize(400, 300);
        m_window.show();
        // Keyboard focus counts only in the active window, so the tests can't start until
        // activation has really happened. Without the wait the first focus check would depend on
        // timing.
        QApplication::setActiveWindow(&m_window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        settle();
    }

    // First: the widgets below need the application.
    QApplication& m_app = widgetApp();

    // Sends the key to the widget that has the focus, as a real key press would go, and to the
    // window if none has. Sending it to the panel directly would skip the very rule under test.
    void pressEscape()
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &m_window, Qt::Key_Escape);
    }

    // Has to stay below m_app: members are initialised in the order of declaration, and a QWidget
    // can't be created before the application.
    QWidget m_window;
    QLineEdit* m_outside = nullptr;
    QLineEdit* m_inside = nullptr;
    ClosablePanel* m_panel = nullptr;
    int m_closes = 0;
};

TEST_F(ClosablePanelTest, escapeClosesOnlyWhileTheFocusIsInside)
{
    // The panel took the focus when it was shown.
    EXPECT_TRUE(m_panel->hasPanelFocus());
    // The border shows the focus: 0.5 wide while it is inside the panel, 0 once it has left.
    EXPECT_DOUBLE_EQ(m_panel->decoration().borderWidth, 0.5);
    pressEscape();
    EXPECT_EQ(m_closes, 1);

    // A click elsewhere takes the focus away: Escape does nothing.
    QTest::mouseClick(m_outside, Qt::LeftButton);
    EXPECT_FALSE(m_panel->hasPanelFocus());
    EXPECT_DOUBLE_EQ(m_panel->decoration().borderWidth, 0.0);
    pressEscape();
    EXPECT_EQ(m_closes, 1);

    // A click into the panel's own control brings it back.
    QTest::mouseClick(m_inside, Qt::LeftButton);
    EXPECT_TRUE(m_panel->hasPanelFocus());
    pressEscape();
    EXPECT_EQ(m_closes, 2);
}

TEST_F(ClosablePanelTest, closeButtonClosesAndGivesTheFocusAway)
{
    QTest::mouseClick(&m_panel->closeButton(), Qt::LeftButton);
    EXPECT_EQ(m_closes, 1);
    // The panel is still there, since the callback only counts, but the click on its button must
    // have given the focus up. Otherwise the Escape that follows would close it a second time.
    EXPECT_FALSE(m_panel->hasPanelFocus());
    pressEscape();
    EXPECT_EQ(m_closes, 1);
}

TEST(OpenFolderButton, isDisabledUntilRebuiltAfterTheFolderExists)
{
    widgetApp();
    QTemporaryDir root;
    // Only a path so far; the folder itself isn't created until mkpath() below.
    const QString folder = root.filePath("logs");
    OpenFolderButton button(folder);
    EXPECT_FALSE(button.button().isEnabled());
    EXPECT_EQ(IconActionButton::iconColorFor(button.button().fields()), colorDisabledIcon);

    ASSERT_TRUE(QDir().mkpath(folder));
    // Still disabled although the folder now exists: the button doesn't watch the disk, and it
    // takes rebuild() to look again.
    EXPECT_FALSE(button.button().isEnabled());
    button.rebuild();
    EXPECT_TRUE(button.button().isEnabled());
    EXPECT_EQ(button.button().tooltipText(), "Open Folder in Explorer ");
}

TEST(OptionDropdown, showsTheValueOrTheHintAndReportsTheChoice)
{
    widgetApp();
    std::vector<int> chosen;
    // Filled by position: the callback, the value, the hint, the dense flag and the entries. With
    // no value chosen, the index is -1 and the combo box shows the hint as its placeholder.
    OptionDropdown<int>::Fields fields{[&chosen](const int& v) { chosen.push_back(v); },
                                       std::nullopt,
                                       "Custom Filter",
                                       false,
                                       {{1, "<b>One</b>"}, {2, "Two"}}};
    OptionDropdown<int> dropdown(fields);
    EXPECT_EQ(dropdown.combo().currentIndex(), -1);
    EXPECT_EQ(dropdown.combo().placeholderText(), "Custom Filter");
    // The left margin is 8 in the normal form and 0 in the dense one, checked again below.
    EXPECT_EQ(dropdown.layout()->contentsMargins().left(), 8);

    fields.value = 2;
    fields.dense = true;
    dropdown.setFields(fields);
    EXPECT_EQ(dropdown.combo().currentText(), "Two");
    EXPECT_EQ(dropdown.layout()->contentsMargins().left(), 0);
    // Qt emits this signal when the user picks an entry, so emitting it stands for a choice
    // without opening the list. Index 0 must arrive as that entry's value, 1. Setting the value to
    // 2 above reported nothing, or the list would hold more than this one.
    emit dropdown.combo().activated(0);
    EXPECT_EQ(chosen, std::vector<int>{1});

    fields.onChanged = nullptr;
    dropdown.setFields(fields);
    EXPECT_FALSE(dropdown.combo().isEnabled());
}

// The columns and rows of an image's pixels that are brighter than `level` in any channel.
QRect brightBounds(const QImage& image, const QRect& within, int level)
{
    // Starts as a null rectangle, which takes over the first pixel's rectangle when united with
    // it. It stays empty if no pixel is bright enough, and callers test for that.
    QRect bounds;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The brightest channel decides, so a saturated colour counts as bright too, not just
            // white or grey.
            if (std::max({c.red(), c.green(), c.blue()}) > level) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

TEST(OptionDropdown, centredEntriesAreCutToTheirBoxAndTheListHasNoBands)
{
    widgetApp();
    constexpr int box = 150;
    constexpr int textLevel = 128;
    const QString longName = QStringLiteral("Monochrome/GrayScale");
    OptionDropdown<int>::Fields fields{[](const int&) {},      1, {}, false, {{0, "None"}, {1, longName}, {2, "2x"}},
                                       {textThin(), true, box}};
    // The black background leaves the text as the bright part of the image. There is no layout on
    // the host, so the dropdown is given its size by hand.
    QWidget host;
    host.setStyleSheet(QStringLiteral("background: black;"));
    auto* dropdown = new OptionDropdown<int>(fields, &host);
    host.resize(350, 60);
    dropdown->resize(350, 60);
    host.show();
    settle();
    DropdownBox& combo = dropdown->combo();
    ASSERT_GT(combo.width(), box + 40) << "wider than its entry box, so centring shows";

    // Closed: the chosen entry cut with an ellipsis to the box, which lies in the field's middle.
    const QFontMetrics metrics(textThin().font());
    // Makes sure the name really is wider than the box; with a narrower font the checks for the
    // cut would pass without testing anything.
    ASSERT_GT(metrics.horizontalAdvance(longName), box);
    EXPECT_TRUE(combo.shownText().endsWith(QChar(0x2026))) << combo.shownText().toStdString();
    EXPECT_LE(metrics.horizontalAdvance(combo.shownText()), box);
    const QRect field = combo.shownTextRect();
    EXPECT_EQ(field.width(), box);
    const QImage closed = combo.grab().toImage();
    // Two rows at the top and bottom are left out, so that the field's edge isn't measured as
    // text.
    const QRect drawn = brightBounds(closed, field.adjusted(0, 2, 0, -2), textLevel);
    ASSERT_FALSE(drawn.isEmpty());
    // A few pixels of slack, because the drawn shape of the first and last letters doesn't fill
    // their full advance.
    EXPECT_NEAR(drawn.center().x(), field.center().x(), 3);

    // Open: each entry centred and cut to the box; nothing bright beside the entries.
    combo.showPopup();
    settle();
    QAbstractItemView* list = combo.view();
    ASSERT_TRUE(list->isVisible());
    QWidget* popup = list->window();
    const QImage shown = popup->grab().toImage();
    QRegion entries;
    for (int row = 0; row < combo.count(); ++row) {
        const QRect item = list->visualRect(list->model()->index(row, 0));
        // The list gives the entry's place in its viewport, while the image is of the whole popup
        // window, so the position has to be moved into the popup's coordinates.
        const QRect inPopup(list->viewport()->mapTo(popup, item.topLeft()), item.size());
        entries += inPopup;
        // A higher level than for the closed field: a coloured background behind the chosen entry
        // counts by its brightest channel and must not be taken for text.
        const QRect text = brightBounds(shown, inPopup.adjusted(2, 2, -2, -2), 200);
        ASSERT_FALSE(text.isEmpty()) << row;
        EXPECT_NEAR(text.center().x(), inPopup.center().x(), 3) << row;
        EXPECT_LE(text.width(), box) << row;
    }
    // Everything outside the entries collected above must be dark. ASSERT stops at the first
    // bright pixel, where EXPECT would report each one of a band.
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (!entries.contains(QPoint(x, y))) {
                const QColor c = shown.pixelColor(x, y);
                ASSERT_LE(std::max({c.red(), c.green(), c.blue()}), 64) << "a band at " << x << ", " << y;
            }
        }
    }
    combo.hidePopup();
}

// The icon is 16 wide and the gap 4, so with a text of 40 the row is 60 wide. In a box of 120 the
// spare 60 is halved and the icon starts at 30, the text at 50. An odd spare of 61 also gives 30,
// plus the box's left 10, leaving the extra pixel on the right. With a text of 100 the row doesn't
// fit in 60: it starts at the left and the text gets the remaining 60 - 20 = 40.
TEST(OptionDropdown, aCentredRowOfIconGapAndTextIsPlacedAsOne)
{
    const struct {
        const char* name;
        QRect box;
        int textWidth;
        QRect icon;
        QRect text;
    } cases[] = {
        {"room to spare", QRect(0, 0, 120, 20), 40, QRect(30, 2, 16, 16), QRect(50, 0, 40, 20)},
        {"odd spare", QRect(10, 0, 121, 20), 40, QRect(40, 2, 16, 16), QRect(60, 0, 40, 20)},
        {"too wide: from the left, text cut", QRect(0, 0, 60, 20), 100, QRect(0, 2, 16, 16), QRect(20, 0, 40, 20)},
    };
    for (const auto& c : cases) {
        const CentredEntryRow row = centredEntryRow(c.box, QSize(16, 16), c.textWidth);
        EXPECT_EQ(row.icon, c.icon) << c.name;
        EXPECT_EQ(row.text, c.text) << c.name;
    }
}

TEST(OptionDropdown, centredEntriesWithIconsCentreTheIconWithTheName)
{
    widgetApp();
    // Pure red can be told from the white text and the black background by its channels, so icon
    // and name can be measured separately in one image.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    OptionDropdown<int>::Fields fields{[](const int&) {},    0, {}, false, {{0, "Interviews"}, {1, "20250404"}},
                                       {textBody(), true, 0}};
    QWidget host;
    host.setStyleSheet(QStringLiteral("background: black;"));
    auto* dropdown = new OptionDropdown<int>(fields, &host);
    for (int i = 0; i < 2; ++i) {
        dropdown->combo().setItemIcon(i, QIcon(red));
    }
    host.resize(350, 60);
    dropdown->resize(350, 60);
    host.show();
    settle();
    DropdownBox& combo = dropdown->combo();

    // Red for the icon, white for the name: the icon stands where the centred
    // row puts it, well inside the box, and the name follows it.
    const int advance = QFontMetrics(textBody().font()).horizontalAdvance(QStringLiteral("Interviews"));
    // Finds the icon's rectangle and that of icon and name together, then compares them with the
    // computed row. The width of the first name is captured, so this fits images of "Interviews"
    // only.
    const auto expectCentred = [advance](const QImage& image, const QRect& within, const char* where) {
        QRect icon;
        QRect all;
        for (int y = within.top(); y <= within.bottom(); ++y) {
            for (int x = within.left(); x <= within.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const bool isIcon = c.red() > 200 && c.green() < 60 && c.blue() < 60;
                if (isIcon) {
                    icon |= QRect(x, y, 1, 1);
                }
                // White text on black or on the blue of the chosen entry.
                if (isIcon || std::min({c.red(), c.green(), c.blue()}) > 128) {
                    all |= QRect(x, y, 1, 1);
                }
            }
        }
        ASSERT_FALSE(icon.isEmpty()) << where;
        // If the two left edges agree, nothing bright lies to the left of the icon.
        EXPECT_EQ(icon.left(), all.left()) << where << ": the icon leads the row";
        EXPECT_GT(all.right(), icon.right() + kEntryIconGap) << where << ": the name follows it";
        const CentredEntryRow row = centredEntryRow(within, QSize(16, 16), advance);
        EXPECT_NEAR(icon.left(), row.icon.left(), 1) << where;
        // The comparison with the computed row could also hold for a row that didn't fit and began
        // at the left, so the distance from the edge is checked separately.
        EXPECT_GT(icon.left() - within.left(), 60) << where << ": not at the left edge";
    };
    expectCentred(combo.grab().toImage(), combo.shownTextRect().adjusted(0, 2, 0, -2), "closed");

    combo.showPopup();
    settle();
    QAbstractItemView* list = combo.view();
    ASSERT_TRUE(list->isVisible());
    QWidget* popup = list->window();
    const QImage shown = popup->grab().toImage();
    for (int row = 0; row < combo.count(); ++row) {
        const QRect item = list->visualRect(list->model()->index(row, 0));
        const QRect inPopup(list->viewport()->mapTo(popup, item.topLeft()), item.size());
        // The second entry has a name of another width, which the captured advance doesn't fit.
        if (row == 0) {
            // Trimmed by the same 8 pixels on the left and right, which leaves the middle, and so
            // the expected place of the icon, unchanged.
            expectCentred(shown, inPopup.adjusted(8, 1, -8, -1), "entry 0");
        }
    }
    combo.hidePopup();
}

} // namespace
} // namespace qrw
