/*
 * Shows the diamond textures between the square frame and the graticule. The base canvas supplies
 * the live and still textures for the watched slot, either of which may be null.
 */
#include "diamond_view.h"

#include "texture_registry.h"

#include <QPainter>

namespace qrw {

namespace {

constexpr double kImageOffset = geometry::kSquareImageOffset;

} // namespace

DiamondView::DiamondView(QWidget* parent) : SquareScopeCanvas(parent), m_painter(geometry::kDiamondGraticuleItems)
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
            texture->paint(painter, QPointF(kImageOffset, kImageOffset));
        }
    }
}

void DiamondView::paintOver(QPainter& painter) const
{
    painter.save();
    // Set before the translation, because the inner frame is given in canvas coordinates and would
    // otherwise shift by the image offset.
    painter.setClipRect(squareFrameInner(), Qt::IntersectClip);
    // The same offset as the textures get, so the graticule lines up with the image.
    painter.translate(kImageOffset, kImageOffset);
    m_painter.paint(painter, QSizeF(geometry::kSquareScopeSize, geometry::kSquareScopeSize));
    painter.restore();
}

} // namespace qrw
