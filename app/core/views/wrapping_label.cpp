/*
 * Breaks plain text into lines with QTextLayout, for a label that measures and paints itself and
 * for callers that want the lines as strings. Measuring and painting both start from shownText and
 * go through layOut at the width inside the contents margins, so the height reported fits the
 * lines drawn later. The last measured height is kept with what it was measured from.
 */
#include "wrapping_label.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qrw {

namespace {

// Lays the layout's text out in lines of that width; the height they take.
qreal layOut(QTextLayout& layout, int width, Qt::Alignment alignment = Qt::AlignLeft)
{
    QTextOption option;
    option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // A line's height is known once its width is set, so y moves on after that. A width of zero or
    // less, as when the margins are wider than the label, is laid out as 1.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int textHeight(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    const qreal height = layOut(layout, width);
    // Rounded up so the last line is not cut: 33.2 becomes 34. One font height is the least, also
    // for an empty text.
    return std::max(static_cast<int>(std::ceil(height)), QFontMetrics(font).height());
}

} // namespace

QStringList wrappedLines(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    layOut(layout, width);
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines.push_back(text.mid(line.textStart(), line.textLength()));
    }
    return lines;
}

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString WrappingLabel::shownText() const
{
    const QString& all = text();
    if (all.size() <= kMaxShownCharacters) {
        return all;
    }
    qsizetype end = kMaxShownCharacters;
    // Index 2000 is the first character cut off. If it is the low half of a surrogate pair, its
    // high half at 1999 would stay behind alone, so the cut moves to 1999.
    if (all.at(end).isLowSurrogate()) {
        --end;
    }
    return all.left(end) + QChar(0x2026);
}

int WrappingLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int textWidth = width - margins.left() - margins.right();
    // Text, font and inner width must all match for the kept height to hold. With margins of 4 on
    // both sides, a width of 200 is compared and measured as 192.
    if (!m_height || m_height->width != textWidth || m_height->font != font() || m_height->text != text()) {
        m_height = Height{text(), font(), textWidth, textHeight(shownText(), font(), textWidth)};
    }
    return m_height->height + margins.top() + margins.bottom();
}

QSize WrappingLabel::sizeHint() const
{
    // A long text asks for a line of some words, as the toolkit's wrapping
    // label does, not for its whole length: a window never grows for it.
    const QFontMetrics metrics(font());
    const int width =
        std::clamp(metrics.horizontalAdvance(shownText()), 1, kHintLineCharacters * metrics.averageCharWidth());
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), heightForWidth(width + margins.left() + margins.right())};
}

QSize WrappingLabel::minimumSizeHint() const
{
    // One character wide: any width is enough, as the text breaks anywhere.
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth(), metrics.height()};
}

void WrappingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect box = contentsRect();
    QTextLayout layout(shownText(), font());
    const qreal y = layOut(layout, box.width(), alignment());
    // Centred vertically, but a text taller than the box starts at its top: 20 in 60 starts 20
    // down, 100 in 60 at 0, not at -20.
    const qreal top = box.top() + std::max<qreal>(0, (box.height() - y) / 2);
    layout.draw(&painter, QPointF(box.left(), top));
}

} // namespace qrw
