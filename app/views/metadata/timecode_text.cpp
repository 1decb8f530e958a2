#include "timecode_text.h"

namespace qrw {

namespace {

constexpr int kTimecodeSize = 35;

void styleTimecode(QLabel& label)
{
    const TextStyle style = timecodeStyle();
    label.setTextFormat(Qt::PlainText);
    label.setFont(style.font());
    // The application's style sheet sets a family on every widget: the label's own holds its style.
    label.setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(style.css()));
    label.setAlignment(Qt::AlignCenter);
}

} // namespace

TextStyle timecodeStyle()
{
    return textMono().withSize(kTimecodeSize).withWeight(QFont::Thin);
}

TimecodeText::TimecodeText(StateHolder<std::optional<NdiTimecode>>& timecode, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("timecodeText"));
    styleTimecode(*this);
    show(timecode.read());
    m_watch = timecode.watch([this](const std::optional<NdiTimecode>& value) { show(value); });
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
