/*
 * Stacks the chromaticity textures, the graticule and the colour-space label on the square canvas.
 * Pointer moves are converted to canvas coordinates and become a hover point, which goes into a
 * new graticule painter. The over image is dropped only if that painter would draw something
 * different. The label is placed again whenever the scale or its own size changes.
 */
#include "chromaticity_view.h"

#include "color_space_label.h"
#include "texture_registry.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qrw {

namespace {

constexpr double plotInset = geometry::kSquareImageOffset;
// The black box is one pixel short of the image it lies under.
constexpr double kBoxSide = geometry::kSquareScopeSize - 1;

} // namespace

ChromaticityView::ChromaticityView(QWidget* parent) : SquareScopeCanvas(parent), m_label(new ColorSpaceLabel(this))
{
    setObjectName(QStringLiteral("chromaticityView"));
    // Without tracking, moves arrive only while a button is held, and hovering would do nothing.
    setMouseTracking(true);
    watchTextures(TextureRegistry::kChromaticitySlot);
    setScale(1.0);
    m_label->installEventFilter(this);
}

ChromaticityView::~ChromaticityView() = default;

void ChromaticityView::setScale(double scale)
{
    SquareScopeCanvas::setScale(scale);
    m_label->setScale(scale);
    placeLabel();
}

void ChromaticityView::placeLabel()
{
    // The right edge is fixed and the width subtracted: on the 276 canvas at scale 2 it lies at
    // (276 - 16) * 2 = 520, so a 90 pixel wide label starts at 430.
    const double right = (logicalSize - labelInsetX) * scale();
    m_label->move(static_cast<int>(std::lround(right)) - m_label->width(),
                  static_cast<int>(std::lround(labelInsetY * scale())));
}

bool ChromaticityView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::Resize) {
        placeLabel();
    }
    // The event is passed on, not consumed, so the label still handles its own resize.
    return SquareScopeCanvas::eventFilter(watched, event);
}

void ChromaticityView::hoverAt(QPointF canvas)
{
    m_hover = geometry::chromaticityHoverPoint(canvas.x(), canvas.y());
    setPainter(ChromaticityGraticulePainter(m_hover));
}

void ChromaticityView::hoverExit()
{
    m_hover.reset();
    setPainter(ChromaticityGraticulePainter(m_hover));
}

void ChromaticityView::setPainter(ChromaticityGraticulePainter next)
{
    // Compared before the assignment, which overwrites the old painter.
    const bool repaint = next.shouldRepaint(m_painter);
    m_painter = next;
    if (repaint) {
        dropOverImage();
    }
}

void ChromaticityView::mouseMoveEvent(QMouseEvent* event)
{
    // Guards the division. At scale 2 the widget position (300, 100) is (150, 50) on the canvas.
    if (scale() > 0) {
        hoverAt(event->position() / scale());
    }
    SquareScopeCanvas::mouseMoveEvent(event);
}

void ChromaticityView::leaveEvent(QEvent* event)
{
    hoverExit();
    SquareScopeCanvas::leaveEvent(event);
}

void ChromaticityView::paintUnder(QPainter& painter) const
{
    painter.save();
    const QRectF plot(plotInset, plotInset, logicalSize - 2 * plotInset, logicalSize - 2 * plotInset);
    // Keeps the box and both textures inside the plot, leaving the margin to the graticule.
    painter.setClipRect(plot, Qt::IntersectClip);
    painter.fillRect(QRectF(plotInset, plotInset, kBoxSide, kBoxSide), Qt::black);
    for (const WaveformTexture* texture : {liveTexture(), stillTexture()}) {
        if (texture != nullptr) {
            texture->paint(painter, QPointF(plotInset, plotInset));
        }
    }
    painter.restore();
}

void ChromaticityView::paintOver(QPainter& painter) const
{
    m_painter.paint(painter, QSizeF(logicalSize, logicalSize));
}

} // namespace qrw
