/*
 * Opens and shuts a legend panel by animating its fixed width, and paints the legend into it. The
 * overlay state sets the width to slide to, while a new colormap replaces the painter only when
 * that asks for a repaint.
 */
#include "false_color_legend.h"

#include "colormap_state.h"
#include "transparency_grid.h"

#include <QPainter>
#include <QVariantAnimation>

namespace qrw {

FalseColorLegend::FalseColorLegend(OverlayState& overlay, ColormapState& colormap, QWidget* parent)
    : QWidget(parent),
      m_overlay(overlay),
      m_painter(colormap.colormap()),
      m_slide(new QVariantAnimation(this)),
      m_target(overlay.falseColor() ? kWidth : 0)
{
    setObjectName(QStringLiteral("falseColorLegend"));
    setFixedWidth(m_target);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::Linear);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedWidth(value.toInt()); });
    m_listener = m_overlay.listen([this] { slideTo(m_overlay.falseColor() ? kWidth : 0); });
    m_colormapWatch = colormap.watch([this](const Colormap& next) {
        FalseColorLegendPainter painter(next);
        if (painter.shouldRepaint(m_painter)) {
            m_painter = std::move(painter);
            update();
        }
    });
}

// The callback holds this widget, so it is taken off here; the overlay state must therefore
// outlive the widget.
FalseColorLegend::~FalseColorLegend()
{
    m_overlay.unlisten(m_listener);
}

void FalseColorLegend::slideTo(int width)
{
    // Compared with the target, not the current width, so a repeated notice does not restart a
    // running slide.
    if (width == m_target) {
        return;
    }
    m_target = width;
    m_slide->stop();
    // Starts from the width reached: turned back at 40 px, it runs from 40 to 0 without a jump.
    m_slide->setStartValue(this->width());
    m_slide->setEndValue(width);
    m_slide->start();
}

void FalseColorLegend::paintEvent(QPaintEvent*)
{
    if (width() <= 0) {
        return;
    }
    QPainter painter(this);
    // Laid out at full width from the left edge; the widget's own edge cuts it.
    const QRectF checkerboard(kWidth - kCheckerboardWidth, 0, kCheckerboardWidth, height());
    painter.setBrushOrigin(checkerboard.topLeft());
    painter.fillRect(checkerboard, QBrush(transparencyGrid()));
    m_painter.paint(painter, QSizeF(kWidth, height()));
}

} // namespace qrw
