/*
 * Paints a fixed-size button in two layers, a rounded background and a font glyph centred on it.
 * Setters store a value and request a repaint; the background colour is worked out from the live
 * widget state at paint time, so no state copy can go stale.
 */
#include "icon_button.h"

#include <QPainter>
#include <QPainterPath>

namespace qrw {

IconButton::IconButton(const IconGlyph& glyph, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph), m_style(iconButtonStyle())
{
    // Makes Qt repaint when the pointer enters or leaves, which the hover background depends on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(m_style.size, m_style.size);
    setCursor(Qt::PointingHandCursor);
}

void IconButton::setGlyph(const IconGlyph& glyph)
{
    m_glyph = glyph;
    update();
}

void IconButton::setIconColor(const QColor& color)
{
    m_iconColor = color;
    update();
}

void IconButton::setIconPixelSize(int size)
{
    m_iconPixelSize = size;
    update();
}

void IconButton::setButtonStyle(const IconButtonStyle& style)
{
    m_style = style;
    setFixedSize(style.size, style.size);
    update();
}

QColor IconButton::currentBackground() const
{
    // A disabled button shows no background, not even the style's resting plate.
    if (!isEnabled()) {
        return Qt::transparent;
    }
    return m_style.background(hasFocus(), isDown(), underMouse());
}

QSize IconButton::sizeHint() const
{
    return {m_style.size, m_style.size};
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter);
    paintGlyph(painter);
}

void IconButton::paintBackground(QPainter& painter) const
{
    const QColor background = currentBackground();
    // Fully transparent means there is nothing to draw.
    if (background.alpha() == 0) {
        return;
    }
    // The painter is shared with paintGlyph, so pen, brush and render hint are restored
    // afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    painter.restore();
}

void IconButton::paintGlyph(QPainter& painter) const
{
    // The family is the app's name for the font; "MaterialIcons" can resolve through the
    // substitution that FontRegistry inserts.
    QFont font(m_glyph.family.toString());
    font.setPixelSize(m_iconPixelSize);
    painter.save();
    painter.setFont(font);
    painter.setPen(m_iconColor);
    painter.drawText(rect(), Qt::AlignCenter, m_glyph.text());
    painter.restore();
}

} // namespace qrw
