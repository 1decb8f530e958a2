/*
 * Drives the colour filter panel with real key and mouse events and reads the outcome from the
 * settings notifier. Typed text stays in its field until a key such as Return or Tab commits it,
 * which stores the number in the matrix and moves the focus. Choosing a preset replaces the whole
 * matrix at once. The UI state notifier holds only whether the panel is open.
 */
#include "app/core/views/widget_test_support.h"

#include "app_settings_notifier.h"
#include "color_filter_menu.h"
#include "color_filter_presets.h"
#include "ui_state_notifier.h"

#include "support/decimal_comma_locale.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace qrw {
namespace {

// The menu keeps working on the notifiers it was built with, so m_menu is declared last and is
// destroyed before them. Likewise m_events comes before the m_uiState built from it.
class ColorFilterMenuTest : public ::testing::Test {
protected:
    ColorFilterMenuTest() : m_uiState(m_events)
    {
        // The application object must exist before the first widget is created.
        test::widgetApp();
        m_menu = std::make_unique<ColorFilterMenu>(m_settings, m_uiState);
        m_menu->show();
        // Focus moves only inside an active window, so the window is activated and the events
        // settled before a test asks for the focused field.
        m_menu->activateWindow();
        test::settle();
    }

    // Types into a field as a user would: focus, select all, then the keys.
    void type(int index, const QString& text)
    {
        QLineEdit& field = m_menu->field(index);
        field.setFocus();
        field.selectAll();
        // Sent key by key, so each intermediate text passes the field's edit rule as it would for
        // a user.
        QTest::keyClicks(&field, text);
    }

    QWidget* focused() const { return QApplication::focusWidget(); }

    AppEvents m_events;
    UIStateNotifier m_uiState;
    int m_saves = 0;
    AppSettingsNotifier m_settings{[this](const AppSettings&) { ++m_saves; }};
    std::unique_ptr<ColorFilterMenu> m_menu;
};

TEST_F(ColorFilterMenuTest, FieldsShowTheStoredMatrix)
{
    EXPECT_EQ(m_menu->field(0).text(), "1.000");
    EXPECT_EQ(m_menu->field(4).text(), "0");
    // No preset is chosen at the start, so the index is -1 and the placeholder text is what the
    // box shows.
    EXPECT_EQ(m_menu->presets().combo().currentIndex(), -1);
    EXPECT_EQ(m_menu->presets().combo().placeholderText(), "Custom Filter");
    EXPECT_EQ(m_menu->presets().combo().count(), 16);
    // Each name centred in a 150 px box and cut there.
    const DropdownItemLook& look = m_menu->presets().combo().look();
    EXPECT_TRUE(look.centred);
    EXPECT_EQ(look.boxWidth, 150);
}

TEST_F(ColorFilterMenuTest, TypedValuesAreCheckedAndCommittedAsTheFocusMovesOn)
{
    const struct {
        const char* name;
        int field;
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The text after typing and before the committing key, which separates the rule applied to
        // typing from the one applied on commit.
        const char* shownBeforeKey;
        // Empty means that the commit must leave the matrix as it was; the focus moves on even
        // then.
        std::optional<double> stored;
        int focusAfter;
    } cases[] = {
        {"offset clamped", 4, "300", Qt::Key_Return, Qt::NoModifier, "255", 255.0, 5},
        {"a rejected key keeps the text", 9, "12x", Qt::Key_Return, Qt::NoModifier, "12", 12.0, 10},
        {"a factor", 1, "0.5", Qt::Key_Tab, Qt::NoModifier, "0.5", 0.5, 2},
        {"a lone minus stores nothing", 6, "-", Qt::Key_Return, Qt::NoModifier, "-", std::nullopt, 7},
        {"Tab from the last field", 19, "7", Qt::Key_Tab, Qt::NoModifier, "7", 7.0, 0},
        {"Shift+Tab from the first field", 0, "2", Qt::Key_Backtab, Qt::ShiftModifier, "2", 2.0, 19},
        {"inf is not typed", 2, "inf", Qt::Key_Return, Qt::NoModifier, "0.000", 0.0, 3},
    };
    for (const auto& c : cases) {
        // The cases run on one menu and their values add up, so each compares with the matrix just
        // before it. That also shows that no other element changed.
        const auto before = m_settings.state().colorFilter;
        type(c.field, QString::fromLatin1(c.typed));
        // With "12x" the x is refused and "12" remains. With "inf" all three keys are refused, so
        // the selected "0.000" stays and Return commits 0.0.
        EXPECT_EQ(m_menu->field(c.field).text().toStdString(), c.shownBeforeKey) << c.name;
        QTest::keyClick(&m_menu->field(c.field), c.key, c.modifiers);
        auto expected = before;
        if (c.stored) {
            expected[static_cast<std::size_t>(c.field)] = *c.stored;
        }
        EXPECT_EQ(m_settings.state().colorFilter, expected) << c.name;
        EXPECT_EQ(focused(), &m_menu->field(c.focusAfter)) << c.name;
    }
}

TEST_F(ColorFilterMenuTest, ADecimalCommaTypedUnderAGermanLocaleStoresAHalf)
{
    const test::DecimalCommaNumbers comma;
    ASSERT_TRUE(comma.active()) << test::kDecimalCommaLocale << " is missing (LOCPATH)";
    type(1, QStringLiteral("0,5"));
    EXPECT_EQ(m_menu->field(1).text(), "0.5");
    QTest::keyClick(&m_menu->field(1), Qt::Key_Return);
    EXPECT_EQ(m_settings.state().colorFilter[1], 0.5);
    // Committing rewrites the field from the stored number, so "0.5" becomes "0.500".
    EXPECT_EQ(m_menu->field(1).text(), "0.500");
}

TEST_F(ColorFilterMenuTest, AStoredFactorIsShownAndCommittedWithThreeDecimals)
{
    m_menu->choosePreset(11);
    EXPECT_EQ(m_menu->field(0).text(), "0.213");
    EXPECT_EQ(m_menu->selectedPreset(), 11);
    m_menu->field(0).setFocus();
    // Tab commits the shown text even though nothing was typed. The stored factor therefore
    // becomes the three-decimal 0.213, and the filter no longer counts as the preset.
    QTest::keyClick(&m_menu->field(0), Qt::Key_Tab);
    EXPECT_EQ(m_settings.state().colorFilter[0], 0.213);
    EXPECT_EQ(m_menu->selectedPreset(), std::nullopt) << "a typed value makes the filter custom";
    EXPECT_EQ(m_menu->presets().combo().currentIndex(), -1);
}

TEST_F(ColorFilterMenuTest, APresetStoresItsMatrixAndLeavesTheSwitch)
{
    // Emitted by hand in place of a user's pick; a QComboBox does not send activated when its
    // index is set from code.
    emit m_menu->presets().combo().activated(12);
    EXPECT_EQ(m_settings.state().colorFilter, colorFilterPresets()[12].matrix);
    EXPECT_FALSE(m_settings.state().colorFilterEnabled);
    EXPECT_EQ(m_menu->presets().combo().currentText(), "Sepia");
    // The matrix is stored as one change, with one save rather than one per element.
    EXPECT_EQ(m_saves, 1);

    // An uncommitted text goes when the switch changes the settings.
    type(3, "9");
    m_menu->enableSwitch().click();
    EXPECT_TRUE(m_settings.state().colorFilterEnabled);
    EXPECT_EQ(m_menu->field(3).text(), "0.000");
}

TEST_F(ColorFilterMenuTest, EscapeClosesThePanel)
{
    // Opened first, because the flag could otherwise be false without Escape having done anything.
    m_uiState.toggleFilterMenu(true);
    m_menu->field(0).setFocus();
    QTest::keyClick(&m_menu->field(0), Qt::Key_Escape);
    EXPECT_FALSE(m_uiState.state().showFilterMenu);
}

} // namespace
} // namespace qrw
