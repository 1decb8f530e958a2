/*
 * Paints a clickable row and derives its size from the title's font metrics. Both size hints and
 * titleRect add up the same paddings and icon width, so a change to the space before the title has
 * to reach all three.
 */
#include "list_tile_button.h"

#include <QFontMetrics>
#include <QPainter>

namespace qrw {

ListTileButton::ListTileButton(std::optional<IconGlyph> icon, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_titleStyle(textBody())
{
    setText(title);
    setAccessibleName(QString(title).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(m_titleStyle.font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ListTileButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // No wrapping flag is passed, so the title's own line breaks decide how many lines are
    // measured.
    const QRect text = metrics.boundingRect(QRect(0, 0, 10'000, 10'000), Qt::AlignLeft | Qt::AlignTop, this->text());
    const int leading = m_icon ? iconSize + iconGap : 0;
    // A title up to 40 px high keeps the row at 56 px; one of 44 px gives 44 + 2 * 8 = 60.
    return {startPadding + leading + text.width() + endPadding,
            std::max(minimumHeight, text.height() + 2 * verticalPadding)};
}

// Leaves out the title's width, so a layout may narrow the row down to 16 + 41 + 24 = 81 px with
// an icon, and the title wraps in what is left.
QSize ListTileButton::minimumSizeHint() const
{
    return {startPadding + (m_icon ? iconSize + iconGap : 0) + endPadding, sizeHint().height()};
}

QRect ListTileButton::titleRect() const
{
    const int left = startPadding + (m_icon ? iconSize + iconGap : 0);
    return QRect(left, 0, std::max(0, width() - left - endPadding), height());
}

void ListTileButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over hover and keyboard focus, which look alike. A resting row is transparent
    // and skips the fill.
    const QColor background = isDown()                       ? colorFocus
                              : (underMouse() || hasFocus()) ? colorPrimary
                                                             : QColor(Qt::transparent);
    if (background.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRoundedRect(QRectF(rect()), kRadiusLarge, kRadiusLarge);
    }
    if (m_icon) {
        QFont iconFont(m_icon->family.toString());
        iconFont.setPixelSize(iconSize);
        painter.setFont(iconFont);
        painter.setPen(Qt::white);
        painter.drawText(QRect(startPadding, 0, iconSize, height()), Qt::AlignCenter, m_icon->text());
    }
    painter.setFont(font());
    painter.setPen(m_titleStyle.color);
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
}

} // namespace qrw
