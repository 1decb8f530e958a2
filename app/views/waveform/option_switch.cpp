#include "option_switch.h"

#include "app_style.h"

#include <QPainter>

namespace qrw {

namespace {
constexpr int trackWidth = 36;
constexpr int trackHeight = 20;
constexpr int thumbInset = 3;
const QColor trackOff{0x5F, 0x5F, 0x5F};
} // namespace

OptionSwitch::OptionSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(trackWidth, trackHeight);
}

QSize OptionSwitch::sizeHint() const
{
    return {trackWidth, trackHeight};
}

void OptionSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? colorPrimary : trackOff);
    const QRectF track(0, 0, trackWidth, trackHeight);
    painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    const double thumb = trackHeight - 2.0 * thumbInset;
    const double x = isChecked() ? trackWidth - thumbInset - thumb : thumbInset;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, thumbInset, thumb, thumb));
}

} // namespace qrw
