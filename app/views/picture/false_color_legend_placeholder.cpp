/*
 * Follows the overlay's false-colour switch by animating this widget's fixed width from wherever
 * it is now to the new target.
 */
#include "false_color_legend_placeholder.h"

#include <QVariantAnimation>

namespace qrw {

FalseColorLegendPlaceholder::FalseColorLegendPlaceholder(OverlayState& overlay, QWidget* parent)
    : QWidget(parent)
    , m_overlay(overlay)
    , m_slide(new QVariantAnimation(this))
    , m_target(overlay.falseColor() ? kWidth : 0)
{
    setObjectName(QStringLiteral("falseColorLegendPlaceholder"));
    setFixedWidth(m_target);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::Linear);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedWidth(value.toInt()); });
    m_listener = m_overlay.listen([this] { slideTo(m_overlay.falseColor() ? kWidth : 0); });
}

FalseColorLegendPlaceholder::~FalseColorLegendPlaceholder()
{
    m_overlay.unlisten(m_listener);
}

void FalseColorLegendPlaceholder::slideTo(int width)
{
    // The comparison uses the target, not the current width, so a repeated notification does not
    // restart a running slide.
    if (width == m_target) {
        return;
    }
    m_target = width;
    m_slide->stop();
    // Starting at the present width lets a reversal halfway, say at 40 px, turn back without a
    // jump.
    m_slide->setStartValue(this->width());
    m_slide->setEndValue(width);
    m_slide->start();
}

} // namespace qrw
