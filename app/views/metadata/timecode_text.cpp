/*
 * Shows the timecode as centred plain text and, while there is a stale text, dims it and paints
 * that text beside it. show() sets only the digits and mark() only the style and the stale text,
 * so their two watches may fire in either order. paintEvent measures the digits afresh each time,
 * so the stale text follows them.
 */
#include "timecode_text.h"

#include "stale_mark.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace qrw {

namespace {

constexpr int kTimecodeSize = 35;
constexpr int kStaleLabelSize = 14;
constexpr double kStaleLabelGap = 12;

void styleTimecode(QLabel& label, const TextStyle& style)
{
    label.setTextFormat(Qt::PlainText);
    label.setFont(style.font());
    // The application's style sheet sets a family on every widget: the label's own holds its style.
    label.setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(style.css()));
    label.setAlignment(Qt::AlignCenter);
}

void styleTimecode(QLabel& label)
{
    styleTimecode(label, timecodeStyle());
}

} // namespace

TextStyle timecodeStyle()
{
    return textMono().withSize(kTimecodeSize).withWeight(QFont::Thin);
}

TimecodeText::TimecodeText(StateHolder<std::optional<NdiTimecode>>& timecode, StateHolder<SignalState>& signal,
                           QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("timecodeText"));
    styleTimecode(*this);
    show(timecode.read());
    mark(signal.read());
    m_watch = timecode.watch([this](const std::optional<NdiTimecode>& value) { show(value); });
    m_signalWatch = signal.watch([this](const SignalState& state) { mark(state); });
}

void TimecodeText::mark(SignalState state)
{
    const QString text = staleLabelText(state);
    // A signal state with the same text needs no new style sheet. The stored text starts empty, so
    // a live start keeps the style set in the constructor.
    if (text == m_staleText) {
        return;
    }
    m_staleText = text;
    // Dimmed as much as the picture under its dark veil.
    const TextStyle style = timecodeStyle();
    styleTimecode(*this, text.isEmpty() ? style : style.withColor(withOpacity(style.color, 1.0 - kStaleDimOpacity)));
    update();
}

void TimecodeText::paintEvent(QPaintEvent* event)
{
    // The base class goes first, so the stale text lies on top where it overlaps the digits.
    QLabel::paintEvent(event);
    if (m_staleText.isEmpty()) {
        return;
    }
    // Beside the centred digits, on the right; where they leave no room, over their end.
    const double digits = QFontMetricsF(font()).horizontalAdvance(text());
    QFont labelFont = font();
    labelFont.setPixelSize(kStaleLabelSize);
    labelFont.setWeight(QFont::DemiBold);
    const double labelWidth = QFontMetricsF(labelFont).horizontalAdvance(m_staleText);
    // With a width of 400, digits of 240 and a stale text of 60, the place beside the digits is
    // 200 + 120 + 12 = 332, but the last that fits is 400 - 60 - 12 = 328, so 328 is taken.
    const double left = std::min(width() / 2.0 + digits / 2.0 + kStaleLabelGap, width() - labelWidth - kStaleLabelGap);
    QPainter painter(this);
    painter.setFont(labelFont);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(left, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_staleText);
}

void TimecodeText::show(const std::optional<NdiTimecode>& timecode)
{
    setText(timecode ? QString::fromStdString(timecode->toString()) : timecodeNone);
}

TimecodePlaceholder::TimecodePlaceholder(QWidget* parent) : QLabel(timecodeNone, parent)
{
    setObjectName(QStringLiteral("timecodePlaceholder"));
    styleTimecode(*this);
}

} // namespace qrw
