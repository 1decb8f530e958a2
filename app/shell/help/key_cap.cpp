/*
 * Draws a shortcut key as bold text in a rounded outline. The widget fixes its size once, in the
 * constructor, from the text's box plus the margins.
 */
#include "key_cap.h"

#include "app_style.h"

#include <QPainter>

namespace qrw {

TextStyle keyCapTextStyle()
{
    return baseTextStyle().withSize(KeyCap::textSize).withWeight(QFont::Bold);
}

KeyCap::KeyCap(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    setFont(keyCapTextStyle().font());
    setFixedSize(sizeHint());
    setAccessibleName(text);
}

QSize KeyCap::sizeHint() const
{
    return boxSize() + QSize(2 * margin, 2 * margin);
}

void KeyCap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel, so the 1 px antialiased line covers whole pixels and stays inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.setFont(font());
    painter.drawText(QRect(QPoint(margin, margin), boxSize()), Qt::AlignCenter, m_text);
}

} // namespace qrw
