/*
 * Extends the icon button with a tooltip, an action and a spinning busy ring. The constructor and
 * setFields both store the fields and call apply(), which pushes them into the base button,
 * tooltip and timer, so the fields are the single source of the button's state.
 */
#include "icon_action_button.h"

#include <QPainter>

namespace qrw {

namespace {
constexpr int kSpinStepDegrees = 12;
constexpr std::chrono::milliseconds kSpinInterval{16};
} // namespace

IconActionButton::IconActionButton(Fields fields, QWidget* parent)
    : IconButton(fields.icon, parent),
      m_fields(std::move(fields)),
      m_tooltip(new ShortcutTooltip(m_fields.label, this, tooltipWait, m_fields.shortcutKeys))
{
    m_spin.setInterval(kSpinInterval);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        // At 12 degrees every 16 ms a full turn takes 30 ticks, about half a second.
        m_spinAngle = (m_spinAngle + kSpinStepDegrees) % 360;
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_fields.onPressed && !isBusy()) {
            m_fields.onPressed();
        }
    });
    apply();
}

void IconActionButton::setFields(Fields fields)
{
    m_fields = std::move(fields);
    apply();
}

QColor IconActionButton::iconColorFor(const Fields& fields)
{
    // A missing action outranks the active state and custom colours, so such a button is grey even
    // when active.
    if (!fields.onPressed) {
        return colorDisabledIcon;
    }
    if (fields.active.value_or(false)) {
        return fields.highlightColor.value_or(colorActiveIcon);
    }
    return fields.iconColor.value_or(QColor(Qt::white));
}

void IconActionButton::apply()
{
    m_tooltip->setLabel(m_fields.label);
    m_tooltip->setKeys(m_fields.shortcutKeys);
    setAccessibleName(m_fields.label);
    setGlyph(m_fields.icon);
    setIconColor(iconColorFor(m_fields));
    setEnabled(m_fields.onPressed && !isBusy());
    if (isBusy()) {
        m_spin.start();
    } else {
        m_spin.stop();
    }
    update();
}

void IconActionButton::paintEvent(QPaintEvent* event)
{
    if (!isBusy()) {
        IconButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 45 px button leaves a ring 21 px across.
    const QRectF ring = QRectF(rect()).adjusted(busyInset, busyInset, -busyInset, -busyInset);
    painter.setPen(QPen(colorActiveIcon, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles are in sixteenths of a degree.
    painter.drawArc(ring, -m_spinAngle * 16, 270 * 16);
}

} // namespace qrw
