/*
 * Draws a checkable button as a sliding switch; the base class keeps the checked state, and
 * painting derives both the track colour and the thumb position from it.
 */
#include "option_switch.h"

#include "app_style.h"

#include <QPainter>

namespace qrw {

namespace {
constexpr int kTrackWidth = 36;
constexpr int kTrackHeight = 20;
constexpr int thumbInset = 3;
const QColor trackOff{0x5F, 0x5F, 0x5F};
} // namespace

OptionSwitch::OptionSwitch(QWidget* parent) : QAbstractButton(parent)
{
    // Without this a click would not change the checked state.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kTrackWidth, kTrackHeight);
}

QSize OptionSwitch::sizeHint() const
{
    return {kTrackWidth, kTrackHeight};
}

void OptionSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? colorPrimary : trackOff);
    const QRectF track(0, 0, kTrackWidth, kTrackHeight);
    // A radius of half the height makes the ends semicircles.
    painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    const double thumb = kTrackHeight - 2.0 * thumbInset;
    // The thumb is 20 - 2 * 3 = 14 wide, so it starts at 36 - 3 - 14 = 19 when on and at 3 when
    // off.
    const double x = isChecked() ? kTrackWidth - thumbInset - thumb : thumbInset;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, thumbInset, thumb, thumb));
}

} // namespace qrw
