/*
 * Draws text runs one after another on a single line, each in its own font and colour. setRuns
 * replaces the whole list and asks for a repaint only when something differs; paintEvent then
 * walks the list from the left.
 */
#include "title_strip.h"

#include <QFontMetricsF>
#include <QPainter>

namespace qrw {

TitleStrip::TitleStrip(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TitleStrip::setRuns(std::vector<Run> runs)
{
    if (runs == m_runs) {
        return;
    }
    m_runs = std::move(runs);
    update();
}

QString TitleStrip::text() const
{
    QString all;
    for (const Run& run : m_runs) {
        all += run.text;
    }
    return all;
}

void TitleStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(rect());
    double x = 0.0;
    for (const Run& run : m_runs) {
        const QFont font = run.style.font();
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(run.style.color);
        // Centres the font's height in the strip: height 32, ascent 14 and descent 4 give a
        // baseline of 21, with 7 pixels free above and below.
        const double baseline = (height() + metrics.ascent() - metrics.descent()) / 2.0;
        painter.drawText(QPointF(x, baseline), run.text);
        x += metrics.horizontalAdvance(run.text);
        // Later runs would lie wholly outside the clip.
        if (x > width()) {
            break;
        }
    }
}

} // namespace qrw
