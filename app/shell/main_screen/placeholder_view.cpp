/*
 * Draws a name centred on a decorated panel, and answers a layout's question for a height from the
 * aspect ratio, or from the fixed size when there is none.
 */
#include "placeholder_view.h"

#include "app_style.h"
#include "panel_decoration.h"

#include <QPainter>

#include <cmath>

namespace qrw {

PlaceholderView::PlaceholderView(const QString& name, QSize size, double aspect, QWidget* parent)
    : QWidget(parent), m_name(name), m_size(size), m_aspect(aspect)
{
    setAccessibleName(name);
}

int PlaceholderView::heightForWidth(int width) const
{
    // An aspect of 2.0 turns a width of 301 into lround(150.5) = 151; the test also keeps a zero
    // aspect out of the division.
    return m_aspect > 0.0 ? static_cast<int>(std::lround(width / m_aspect)) : m_size.height();
}

void PlaceholderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    panelDecoration().paint(painter, QRectF(rect()).adjusted(2, 2, -2, -2));
    const TextStyle style = textThin().withSize(20).withColor(colorDisabledIcon);
    painter.setFont(style.font());
    painter.setPen(style.color);
    painter.drawText(rect(), Qt::AlignCenter, m_name);
}

} // namespace qrw
