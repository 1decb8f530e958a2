/*
 * Maps a whole-number QSlider onto a stepped range of values and shows a bubble with the label
 * while the handle is held. A move goes through moveTo to the owner's callback, and m_value
 * changes only when the owner answers with setValue. A double click is caught in eventFilter and
 * asks the owner for a reset.
 */
#include "vectorscope_scale_slider.h"

#include "app_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace qrw {

VectorscopeScaleSlider::VectorscopeScaleSlider(double value, Changed onChanged, QString label,
                                               std::function<void()> onReset, QWidget* parent)
    : QWidget(parent),
      m_value(value),
      m_onChanged(std::move(onChanged)),
      m_label(std::move(label)),
      m_onReset(std::move(onReset)),
      m_slider(new QSlider(Qt::Horizontal, this)),
      m_indicator(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider);
    // The slider counts divisions, not values; valueAt and divisionOf convert between the two.
    m_slider->setRange(0, divisions);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setCursor(Qt::PointingHandCursor);
    m_slider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %2; border-radius: 2px; }"
                       "QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
                       "QSlider::add-page:horizontal { background: %2; border-radius: 2px; }"
                       "QSlider::handle:horizontal { background: %1; width: 16px; height: 16px;"
                       " margin: -6px 0; border-radius: 8px; }")
            .arg(colorPrimary.name(), colorDeepBlue.name()));
    m_slider->installEventFilter(this);
    {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(divisionOf(value));
    }
    QObject::connect(m_slider, &QSlider::valueChanged, this,
                     [this](int division) { moveTo(static_cast<double>(division) / divisions); });
    QObject::connect(m_slider, &QSlider::sliderPressed, this, [this] {
        // Placed before it is shown, so it does not appear at its previous spot first.
        placeIndicator();
        m_indicator->show();
        m_indicator->raise();
    });
    QObject::connect(m_slider, &QSlider::sliderReleased, this, [this] { m_indicator->hide(); });

    // The bubble floats over the slider's window, so it is not cut by this row.
    m_indicator->setParent(window() != this ? window() : this);
    m_indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The theme's value-indicator bubble.
    m_indicator->setProperty(kValueIndicatorProperty, true);
    m_indicator->setText(m_label);
    m_indicator->hide();
}

double VectorscopeScaleSlider::valueAt(double t)
{
    // A step count times the step: blending the ends reads 3.4999999999999996 at 3.5.
    const double division = std::round(std::clamp(t, 0.0, 1.0) * divisions);
    return minimum + division * step;
}

int VectorscopeScaleSlider::divisionOf(double value)
{
    // A NaN would pass through the clamp, and rounding it to an integer has no defined result.
    if (std::isnan(value)) {
        return 0;
    }
    // A value outside the range puts the handle at the nearer end, while m_value keeps the value
    // as given.
    const double t = (std::clamp(value, minimum, maximum) - minimum) / (maximum - minimum);
    return static_cast<int>(std::lround(t * divisions));
}

void VectorscopeScaleSlider::setValue(double value, QString label)
{
    m_value = value;
    m_label = std::move(label);
    m_indicator->setText(m_label);
    m_indicator->adjustSize();
    // The new text may change the bubble's width, so it has to be centred over the handle again.
    if (m_indicator->isVisible()) {
        placeIndicator();
    }
    // While the user holds the handle its position is left alone. Otherwise it follows the value
    // with signals blocked: a value between two divisions is rounded for the handle, and an
    // unblocked signal would send that rounded value back to the owner as a change.
    if (!m_slider->isSliderDown()) {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(divisionOf(value));
    }
}

void VectorscopeScaleSlider::moveTo(double t)
{
    const double next = valueAt(t);
    // Positions that give the current value are not reported.
    if (next != m_value && m_onChanged) {
        m_onChanged(next);
    }
}

void VectorscopeScaleSlider::reset()
{
    if (m_onReset) {
        m_onReset();
    }
}

bool VectorscopeScaleSlider::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slider && event->type() == QEvent::MouseButtonDblClick) {
        reset();
        // Consumed here, because QSlider would otherwise treat the double click as another press.
        return true;
    }
    if (watched == m_slider && event->type() == QEvent::MouseMove && m_indicator->isVisible()) {
        placeIndicator();
    }
    return QWidget::eventFilter(watched, event);
}

void VectorscopeScaleSlider::placeIndicator()
{
    QStyleOptionSlider option;
    // initFrom fills in only the general widget state, so the range and position that decide the
    // handle's place are copied by hand.
    option.initFrom(m_slider);
    option.orientation = Qt::Horizontal;
    option.minimum = m_slider->minimum();
    option.maximum = m_slider->maximum();
    option.sliderPosition = m_slider->sliderPosition();
    option.sliderValue = m_slider->value();
    const QRect handle =
        m_slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_slider);
    m_indicator->adjustSize();
    QWidget* host = m_indicator->parentWidget();
    // mapTo needs an ancestor of the slider, which both possible parents of the bubble are.
    const QPoint centre = m_slider->mapTo(host, handle.center());
    // Centred on the handle, 2 pixels above the slider: a handle centre at 100 and a bubble 40
    // wide give x = 80.
    m_indicator->move(centre.x() - m_indicator->width() / 2,
                      m_slider->mapTo(host, QPoint(0, 0)).y() - m_indicator->height() - 2);
}

} // namespace qrw
