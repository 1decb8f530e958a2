/*
 * Applies the application theme to real windows and compares pixels of the grabbed controls, and
 * the sizes of their fonts, with the theme's colours and text roles. Two tests share a gallery
 * widget that holds one of each control; the first builds a smaller window of its own. Each
 * follows the same order: show and activate the window, set the focus or the pointer, let events
 * settle, and only then grab. Grabbing earlier could catch the state before the change.
 */
#include "app_theme.h"
#include "app_style.h"
#include "app/core/views/widget_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace qrw {
namespace {

// Grabs the same field twice, once while its neighbour has the focus and once while it has the
// focus itself, so only the focus differs between the two pictures.
TEST(AppTheme, textFieldOutlineIsWhiteAndTurnsBlueWithTheFocus)
{
    test::widgetApp();
    QWidget window;
    buildAppTheme().applyTo(window);
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(other);
    layout->addWidget(field);
    window.resize(300, 120);
    window.show();
    // A widget gets the keyboard focus only in the active window, so without this the blue outline
    // would never appear.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case {
        QLineEdit* focused;
        QColor outline;
    };
    // The focused widget and the outline then expected on the second field: white while the other
    // one is focused, the focus colour when it is the field itself.
    const Case cases[] = {{other, QColor(Qt::white)}, {field, colorFocus}};
    for (const Case& c : cases) {
        c.focused->setFocus();
        test::settle();
        const QImage image = field->grab().toImage();
        // The left edge, halfway down, is on the straight part of the outline.
        EXPECT_EQ(image.pixelColor(0, image.height() / 2).rgb(), c.outline.rgb()) << c.outline.name().toStdString();
    }
}

// A test-only gallery of the standard controls under the theme, for the eye
// (its screenshot) and for the pixel checks below.
class ThemeGallery : public QWidget {
public:
    // The gallery is the parent of every control and deletes them; the public pointers below are
    // only for the tests to reach them.
    ThemeGallery()
    {
        buildAppTheme().applyTo(*this);
        setAutoFillBackground(true);
        auto* column = new QVBoxLayout(this);
        unchecked = new QCheckBox(QStringLiteral("Unchecked"), this);
        checked = new QCheckBox(QStringLiteral("Checked"), this);
        checked->setChecked(true);
        focused = new QCheckBox(QStringLiteral("Checked and focused"), this);
        focused->setChecked(true);
        slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(0, 9);
        slider->setValue(4);
        bubble = new QLabel(QStringLiteral("2.5x"), this);
        // The theme tells the value bubble from an ordinary label by this property. Without it the
        // label would get the default text size of 17 px instead of 15.
        bubble->setProperty(kValueIndicatorProperty, true);
        field = new QLineEdit(QStringLiteral("Text field"), this);
        plain = new QLabel(QStringLiteral("A label without a font of its own"), this);
        large = new QLabel(QStringLiteral("Body large"), this);
        // An explicit font must win over the theme's default. The label named plain is given none,
        // so that the default can be checked against these two.
        large->setFont(buildAppTheme().text.bodyLarge.font());
        small = new QLabel(QStringLiteral("Body small"), this);
        small->setFont(buildAppTheme().text.bodySmall.font());
        for (QWidget* w :
             std::initializer_list<QWidget*>{unchecked, checked, focused, slider, bubble, field, plain, large, small}) {
            column->addWidget(w);
        }
        // Keeps the bubble at the size of its text; otherwise the column would stretch it over the
        // full width.
        bubble->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        resize(360, 420);
    }

    // The indicator of a check box, in its own coordinates.
    static QRect indicatorOf(QCheckBox& box)
    {
        // The style is asked for the rectangle instead of assuming an offset. It works from the
        // option, which must first take the size and state of this very box.
        QStyleOptionButton option;
        option.initFrom(&box);
        return box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    }

    QCheckBox* unchecked;
    QCheckBox* checked;
    QCheckBox* focused;
    QSlider* slider;
    QLabel* bubble;
    QLineEdit* field;
    QLabel* plain;
    QLabel* large;
    QLabel* small;
};

TEST(AppTheme, galleryOfTheStandardControls)
{
    test::widgetApp();
    ThemeGallery gallery;
    gallery.show();
    QApplication::setActiveWindow(&gallery);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
    // Only this box may hold the focus, since the other two are expected in their unfocused
    // colours.
    gallery.focused->setFocus();
    test::settle();
    // The folder is set at build time. The picture is for the eye only: the result of saving is
    // not checked.
    gallery.grab().save(QStringLiteral(QRW_SHOT_FOLDER "/theme_gallery.png"));

    // Check boxes: the fill by state; a checked one carries the white mark
    // through its middle, on an unchecked one the middle is the white fill.
    struct BoxCase {
        const char* name;
        QCheckBox* box;
        QColor fill;
    };
    // Focus takes precedence over the checked state: the third box is checked as well, yet is
    // filled with the focus colour rather than the primary one.
    const BoxCase boxes[] = {{"unchecked", gallery.unchecked, Qt::white},
                             {"checked", gallery.checked, colorPrimary},
                             {"focused", gallery.focused, colorFocus}};
    for (const BoxCase& c : boxes) {
        SCOPED_TRACE(c.name);
        const QRect indicator = ThemeGallery::indicatorOf(*c.box);
        // The sample points below are fixed offsets into a box of 16 x 16, so another size ends
        // the test here instead of sampling the wrong places.
        ASSERT_EQ(indicator.size(), QSize(16, 16));
        const QImage image = c.box->grab().toImage();
        // (2, 13) lies off the mark, (8, 8) on it.
        EXPECT_EQ(image.pixelColor(indicator.topLeft() + QPoint(2, 13)).rgb(), c.fill.rgb());
        EXPECT_EQ(image.pixelColor(indicator.topLeft() + QPoint(8, 8)).rgb(), QColor(Qt::white).rgb());
    }

    // The slider's value indicator: a white bubble, its text at 15 px.
    const QImage bubble = gallery.bubble->grab().toImage();
    EXPECT_EQ(bubble.pixelColor(2, bubble.height() / 2).rgb(), QColor(Qt::white).rgb());
    // QFontInfo reports the font actually in use, not the one requested, so a size that was not
    // honoured shows up.
    EXPECT_EQ(QFontInfo(gallery.bubble->font()).pixelSize(), 15);

    // The text roles, and what a widget without its own font gets.
    const TextTheme& text = buildAppTheme().text;
    EXPECT_EQ(text.titleLarge.pixelSize, 20);
    EXPECT_EQ(text.bodyLarge.pixelSize, 20);
    EXPECT_EQ(text.titleMedium.pixelSize, 17);
    EXPECT_EQ(text.bodyMedium.pixelSize, 17);
    EXPECT_EQ(text.titleSmall.pixelSize, 15);
    EXPECT_EQ(text.bodySmall.pixelSize, 15);
    EXPECT_EQ(std::min(text.titleSmall.pixelSize, text.bodySmall.pixelSize), kLeastTextPixelSize)
        << "the least size the scaled views keep is the theme's smallest role";
    EXPECT_EQ(QFontInfo(gallery.plain->font()).pixelSize(), 17);
    EXPECT_EQ(QFontInfo(gallery.large->font()).pixelSize(), 20);
    EXPECT_EQ(QFontInfo(gallery.small->font()).pixelSize(), 15);
}

// Compares one point inside the field before and after the pointer enters, and checks that the
// outline does not react.
TEST(AppTheme, aHoveredTextFieldTakesTheHoverColourAndKeepsItsOutline)
{
    test::widgetApp();
    ThemeGallery gallery;
    gallery.show();
    QApplication::setActiveWindow(&gallery);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
    // The focus is parked on a check box. On the field itself it would turn the outline blue and
    // hide what hovering does.
    gallery.unchecked->setFocus();
    QLineEdit& field = *gallery.field;
    // Six pixels in from the right edge, away from the short text, which starts at the left.
    const QPoint inside(field.width() - 6, field.height() / 2);
    const QColor before = field.grab().toImage().pixelColor(inside);
    QTest::mouseMove(&field, inside);
    // The move reaches the widget through the event loop, so the test waits up to two seconds for
    // it to be noticed.
    ASSERT_TRUE(QTest::qWaitFor([&field] { return field.underMouse(); }, 2000));
    test::settle();
    const QImage hovered = field.grab().toImage();
    EXPECT_EQ(hovered.pixelColor(0, hovered.height() / 2).rgb(), QColor(Qt::white).rgb()) << "the outline stays white";
    const QColor inner = hovered.pixelColor(inside);
    EXPECT_NE(inner.rgb(), before.rgb());
    // A mere grey shade would pass the check for a change, but its red and blue are equal, so it
    // fails this one.
    EXPECT_GT(inner.blue(), inner.red()) << "tinted with the hover colour";
}

} // namespace
} // namespace qrw
