#include "timecode_text.h"

namespace qrw {

namespace {

constexpr int kTimecodeSize = 35;

void styleTimecode(QLabel& label)
{
    const TextStyle style = timecodeStyle();
    label.setTextFormat(Qt::PlainText);
    label.setFont(style.font());
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, style.color);
    label.setPalette(palette);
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
