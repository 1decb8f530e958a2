/*
 * Puts the application's look together from the shared style constants: a dark palette, a set of
 * text styles and one long style sheet. buildAppTheme() makes these once and hands out the same
 * object afterwards, and applyTo() sets them on a widget, from which they pass down to its
 * children. Palette and style sheet overlap on purpose in places such as text colour; where both
 * speak, Qt follows the style sheet, so a colour changed in the palette alone may not show.
 */
#include "app_theme.h"

#include "app_style.h"

#include <QToolTip>
#include <QWidget>

namespace qrw {

namespace {

// The toolkit's dark-scheme roles that the theme keeps.
const QColor colorSurface{0x12, 0x12, 0x12};
const QColor colorSecondary{0x03, 0xDA, 0xC6};
// Reaches widgets through the palette's BrightText role.
const QColor colorError{0xCF, 0x66, 0x79};
// Serves the scroll bar handles as well as the divider lines, so a change here shows in both.
const QColor colorDivider{0x61, 0x61, 0x61};
// The hover colour lies over a hovered text field at the toolkit's hover opacity.
constexpr double kHoverOpacity = 0.08;
// A path into the compiled resources, used by the check box rule; a file renamed there must be
// renamed here.
const QString checkMarkImage = QStringLiteral(":/theme/check_mark.xpm");

TextTheme textTheme()
{
    // The styles are matched by position, in pairs of 20, 17 and 15 px. They share one type, so
    // two swapped entries would still compile.
    const TextStyle base = baseTextStyle();
    return TextTheme{base.withSize(20), base.withSize(20), base.withSize(17),
                     base.withSize(17), base.withSize(15), base.withSize(15)};
}

QString rgba(const QColor& c)
{
    // Writes the alpha as 0 to 255, so half-clear red becomes rgba(255, 0, 0, 128). QColor::name()
    // leaves the alpha out by default, which is why the see-through colours in the style sheet
    // come through here and the solid ones through name().
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QPalette darkPalette()
{
    // Roles that are not set below are left to the application's own palette.
    QPalette p;
    p.setColor(QPalette::Window, colorSurface);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, colorPanel);
    p.setColor(QPalette::AlternateBase, colorSurface);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, colorPanel);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, colorFocus);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, colorPrimary);
    p.setColor(QPalette::ToolTipBase, colorBar);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, withOpacity(Qt::white, 0.5));
    p.setColor(QPalette::BrightText, colorError);
    // setColor() without a group writes all the groups, so the disabled colours must follow the
    // general ones; placed earlier they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, colorDisabledIcon);
    p.setColor(QPalette::Disabled, QPalette::WindowText, colorDisabledIcon);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, colorDisabledIcon);
    return p;
}

// Each rule block is filled by arg(), which replaces the lowest numbered marker still left. In the
// text field block the outline colour takes %1, the radius %2, and the last call with two strings
// takes %3 and %4, so the calls must keep that order. The numbers decide, not the place in the
// text: the check box block names %4 before %3 and still gets the image from its fourth argument.
QString styleSheetText()
{
    const QString white = QStringLiteral("#FFFFFF");
    // Where two rules weigh the same, the later one wins. A box that is both checked and focused
    // therefore takes the focus colour, yet keeps its mark, because the focus rule sets only the
    // background. The hover rules for fields and list rows exclude the focused or selected state
    // themselves and do not lean on the order.
    QString css;
    // Matches every widget, but a plain type selector weighs little, so the menu items and
    // tooltips further down can set their own text colour over this white.
    css += QStringLiteral("QWidget { font-family: \"%1\"; color: %2; }\n").arg(fontFamilyBase, white);
    // Text fields: a thin white outline that turns blue with the focus.
    css += QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit { background: transparent; border: 1px solid %1;"
                          " border-radius: %2px; padding: 4px 8px; font-size: 15px; }\n"
                          "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: %3; }\n"
                          "QLineEdit:hover:!focus { background: %4; }\n")
               .arg(white)
               .arg(kRadiusSmall)
               .arg(colorFocus.name(), rgba(withOpacity(colorPrimary, kHoverOpacity)));
    // List rows.
    css +=
        QStringLiteral("QListView, QTreeView, QTableView { background: transparent; border: none; font-size: 15px; }\n"
                       "QListView::item { border-radius: %1px; padding: 4px; }\n"
                       "QListView::item:selected { background: %2; }\n"
                       "QListView::item:hover:!selected { background: %3; }\n")
            .arg(kRadiusLarge)
            .arg(colorFocus.name(), rgba(withOpacity(colorPrimary, 0.5)));
    // Dividers.
    css += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; margin: 0px 8px; }\n")
               .arg(colorDivider.name());
    // Scroll bars, 8 px in every state.
    css +=
        QStringLiteral("QScrollBar:vertical { width: 8px; background: %1; margin: 0; border: none; }\n"
                       "QScrollBar:horizontal { height: 8px; background: %1; margin: 0; border: none; }\n"
                       "QScrollBar::handle { background: %2; border-radius: 4px; min-height: 24px; min-width: 24px; }\n"
                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
            .arg(rgba(withOpacity(Qt::black, 0.2)), colorDivider.name());
    // Check boxes: white, blue with a white mark when checked, focus blue when focused.
    css += QStringLiteral("QCheckBox::indicator { width: 16px; height: 16px; border-radius: 2px; background: %1; }\n"
                          "QCheckBox::indicator:checked { background: %2; image: url(%4); }\n"
                          "QCheckBox::indicator:focus { background: %3; }\n")
               .arg(white, colorPrimary.name(), colorFocus.name(), checkMarkImage);
    // Sliders.
    css += QStringLiteral(
               "QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }\n"
               "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }\n"
               "QSlider::handle:horizontal { background: %2; width: 16px; margin: -6px 0; border-radius: 8px; }\n")
               .arg(rgba(withOpacity(colorPrimary, 0.3)), colorPrimary.name());
    // A slider's value indicator: a white bubble over the thumb while it is dragged.
    css += QStringLiteral("QLabel[%1=\"true\"] { background: #FFFFFF; color: #000000; border-radius: 4px;"
                          " padding: 2px 6px; font-size: 15px; }\n")
               .arg(QString::fromLatin1(kValueIndicatorProperty));
    // Linear progress bars run on a faint white track.
    css += QStringLiteral("QProgressBar { background: %1; border: none; max-height: 4px; }\n"
                          "QProgressBar::chunk { background: %2; }\n")
               .arg(rgba(withOpacity(Qt::white, 0.1)), colorPrimary.name());
    // Popup menus: white, flat; their items dark so they stay readable.
    css += QStringLiteral("QMenu { background: #FFFFFF; border: none; }\n"
                          "QMenu::item { color: #000000; padding: 6px 16px; font-size: 15px; }\n"
                          "QMenu::item:selected { background: %1; color: #FFFFFF; }\n")
               .arg(colorPrimary.name());
    // Shortcut tooltips: bold white on a see-through bar colour, square corners.
    css += QStringLiteral("QToolTip { background-color: %1; color: #FFFFFF; border: none; border-radius: 0px;"
                          " font-family: \"%2\"; font-size: 14px; font-weight: 700; padding: 4px; }\n")
               .arg(rgba(withOpacity(colorBar, 0.7)), fontFamilyBase);
    // Some sizes in the rules depend on each other. The slider handle is 4 + 6 + 6 = 16 px high,
    // from the groove and the negative margins, which with its width of 16 and radius of 8 makes a
    // circle. The scroll bar handle's radius of 4 is half the bar's 8 px. The value bubble is
    // chosen by a property, and Qt does not look at that again by itself once a label has been
    // polished, so it should be set before the label is first shown.
    return css;
}

} // namespace

void AppTheme::applyTo(QWidget& widget) const
{
    widget.setPalette(palette);
    widget.setFont(text.bodyMedium.font());
    widget.setStyleSheet(styleSheet);
    // This setting is static and holds for the tooltips of the whole application, whichever widget
    // the theme is applied to.
    QToolTip::setPalette(palette);
}

const AppTheme& buildAppTheme()
{
    // Built on the first call, which needs the application object to exist because fonts and the
    // default palette depend on it. The reference stays valid until the program ends, and callers
    // share it, hence the const.
    static const AppTheme theme{darkPalette(), baseTextStyle().font(), textTheme(), styleSheetText()};
    return theme;
}

} // namespace qrw
