#include "diamond_view.h"

#include "texture_registry.h"

#include <QPainter>

namespace qrw {

namespace {

constexpr double imageOffset = geometry::squareImageOffset;

} // namespace

DiamondView::DiamondView(QWidget* parent) : SquareScopeCanvas(parent), m_painter(geometry::diamondGraticuleItems)
{
    setObjectName(QStringLiteral("diamondView"));
    watchTextures(TextureRegistry::kDiamondSlot);
    setScale(1.0);
}

void DiamondView::paintUnder(QPainter& painter) const
{
    paintSquareFrame(painter);
    // The image lies inside the frame: no clip, which would take it off the painter's fast path.
    for (const WaveformTexture* texture : {liveTexture(), stillTexture()}) {
        if (texture != nullptr) {
            texture->paint(painter, QPointF(imageOffset, imageOffset));
        }
    }
}

void DiamondView::paintOver(QPainter& painter) const
{
    painter.save();
    painter.setClipRect(squareFrameInner(), Qt::IntersectClip);
    painter.translate(imageOffset, imageOffset);
    m_painter.paint(painter, QSizeF(geometry::squareScopeSize, geometry::squareScopeSize));
    painter.restore();
}

} // namespace qrw
