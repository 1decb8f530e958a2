/*
 * Draws the still into its layout rectangle, clipped to the part of the cut inside the overlay
 * box.
 */
#include "still_overlay_clip.h"

#include <qrw_host/texture_view.h>

#include <QPainter>

namespace qrw {

void StillOverlayClip::paint(QPainter& painter, const host::TextureImage* still) const
{
    const QRectF visible = m_layout.cut.intersected(QRectF(QPointF(0, 0), m_layout.box));
    if (visible.isEmpty() || m_layout.image.isEmpty()) {
        return;
    }
    painter.save();
    // Intersected, so a clip set by the caller still holds.
    painter.setClipRect(visible, Qt::IntersectClip);
    host::TextureView::paint(painter, m_layout.image, still, host::FilterQuality::low);
    painter.restore();
}

} // namespace qrw
