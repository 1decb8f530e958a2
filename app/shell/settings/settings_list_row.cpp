/*
 * Paints a button by hand as a highlight, an icon and a title, in that order. The title's
 * rectangle is derived from the icon's, and the painted text is the one shownTitle returns for
 * that rectangle.
 */
#include "settings_list_row.h"

#include "app_style.h"

#include <QPainter>

namespace qrw {

namespace {

constexpr double kHighlightOpacity = 0.08;

QRect iconRect(const QRect& row)
{
    return QRect(SettingsListRow::padding, 0, SettingsListRow::iconPixelSize, row.height());
}

} // namespace

SettingsListRow::SettingsListRow(const IconGlyph& icon, const QString& title, QWidget* parent)
    : QPushButton(parent), m_icon(icon), m_title(title)
{
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setFixedHeight(height);
    setFocusPolicy(Qt::StrongFocus);
}

QRect SettingsListRow::titleRect() const
{
    // QRect::right() is the last pixel inside, hence the + 1. The icon ends at 4 + 25 - 1 = 28, so
    // the title starts at 28 + 1 + 12 = 41 and is 181 px wide in a row of 226.
    return rect().adjusted(iconRect(rect()).right() + 1 + iconGap, 0, -padding, 0);
}

QString SettingsListRow::shownTitle() const
{
    return QFontMetrics(textBody().font()).elidedText(m_title, Qt::ElideRight, titleRect().width());
}

void SettingsListRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The button's own painting is replaced, so this fill is also what shows keyboard focus.
    if (underMouse() || hasFocus()) {
        painter.fillRect(rect(), withOpacity(Qt::white, kHighlightOpacity));
    }
    QFont iconFont(m_icon.family.toString());
    iconFont.setPixelSize(iconPixelSize);
    painter.setFont(iconFont);
    painter.setPen(Qt::white);
    painter.drawText(iconRect(rect()), Qt::AlignCenter, m_icon.text());
    painter.setFont(textBody().font());
    painter.drawText(titleRect(), Qt::AlignVCenter | Qt::AlignLeft, shownTitle());
}

} // namespace qrw
