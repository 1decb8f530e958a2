#include "animated_strip.h"

#include "app_style.h"

#include <QApplication>
#include <QEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace qrw {

int naturalHeight(const QWidget& widget, int width)
{
    const int wanted = widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
    return std::clamp(wanted, widget.minimumHeight(), widget.maximumHeight());
}

AnimatedStrip::AnimatedStrip(QWidget* content, StripShape shape, bool shown, QWidget* parent)
    : QWidget(parent), m_content(content), m_shape(shape), m_shown(shown), m_progress(shown ? 1.0 : 0.0)
{
    setSizePolicy(m_shape.animatesWidth ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_animation.setDuration(static_cast<int>(kStripAnimationDuration.count()));
    m_animation.setEasingCurve(sizeAnimationCurve());
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toDouble()); });
    if (m_content) {
        m_content->setParent(this);
        // A content that changes its own height changes the strip's.
        m_content->installEventFilter(this);
    }
    applyReachability();
    placeContent();
}

void AnimatedStrip::setShown(bool shown)
{
    if (shown == m_shown) {
        return;
    }
    m_shown = shown;
    if (!shown) {
        releaseFocus();
    }
    applyReachability();
    {
        // A stopped animation reports its value for the new end at once; that
        // would jump the strip to its end for a frame.
        const QSignalBlocker quiet(m_animation);
        m_animation.stop();
        m_animation.setStartValue(m_progress);
        m_animation.setEndValue(shown ? 1.0 : 0.0);
    }
    m_animation.start();
}

void AnimatedStrip::setContentWidth(int width)
{
    if (width == m_shape.contentWidth) {
        return;
    }
    m_shape.contentWidth = width;
    updateGeometry();
    placeContent();
    emit extentChanged();
}

QSize AnimatedStrip::sizeHint() const
{
    const int width =
        m_shape.animatesWidth ? static_cast<int>(std::lround(m_progress * m_shape.contentWidth)) : m_shape.contentWidth;
    return {width, static_cast<int>(std::lround(m_progress * fullHeight()))};
}

QSize AnimatedStrip::minimumSizeHint() const
{
    // The content is clipped, never a reason for the column to stay wide.
    return {m_shape.animatesWidth ? sizeHint().width() : 0, sizeHint().height()};
}

void AnimatedStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

bool AnimatedStrip::event(QEvent* event)
{
    // The content's size limits changed (a maximum height, say): it asks its parent.
    if (event->type() == QEvent::LayoutRequest) {
        followContent();
    }
    return QWidget::event(event);
}

bool AnimatedStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        followContent();
    }
    return QWidget::eventFilter(watched, event);
}

void AnimatedStrip::followContent()
{
    if (m_shape.contentHeight == 0) {
        updateGeometry();
        placeContent();
        emit extentChanged();
    }
}

void AnimatedStrip::setProgress(double progress)
{
    m_progress = progress;
    applyReachability();
    updateGeometry();
    placeContent();
    emit extentChanged();
}

int AnimatedStrip::fullHeight() const
{
    if (m_shape.contentHeight > 0 || !m_content) {
        return m_shape.contentHeight;
    }
    return naturalHeight(*m_content, m_shape.contentWidth > 0 ? m_shape.contentWidth : width());
}

void AnimatedStrip::placeContent()
{
    if (!m_content) {
        return;
    }
    const int width = m_shape.contentWidth > 0 ? m_shape.contentWidth : this->width();
    const int height = fullHeight();
    const int top = m_shape.centred ? (this->height() - height) / 2 : 0;
    m_content->setGeometry(0, top, width, height);
}

void AnimatedStrip::releaseFocus()
{
    QWidget* focused = QApplication::focusWidget();
    if (!m_content || !focused || (focused != m_content && !m_content->isAncestorOf(focused))) {
        return;
    }
    if (m_focusFallback) {
        m_focusFallback->setFocus(Qt::OtherFocusReason);
    }
    // Without a fallback, or if it could not take it, the focus still leaves.
    if (QWidget* still = QApplication::focusWidget(); still && (still == m_content || m_content->isAncestorOf(still))) {
        still->clearFocus();
    }
}

void AnimatedStrip::applyReachability()
{
    if (!m_content) {
        return;
    }
    // Disabled widgets take no focus from Tab or a click; hidden ones are not in the chain at all.
    m_content->setEnabled(m_shown);
    m_content->setVisible(m_shown || m_progress > 0.0);
}

} // namespace qrw
