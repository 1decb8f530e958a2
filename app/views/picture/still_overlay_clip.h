#pragma once

#include "picture_geometry.h"

#include <qrw_host/texture_image.h>

class QPainter;

namespace qrw {

// The still over the live picture: the still's texture scaled to the
// overlay box's width and cut at the divider, so the divider always lies on
// the still's edge. Paints in frame pixels.
class StillOverlayClip {
public:
    explicit StillOverlayClip(const StillClipLayout& layout) : m_layout(layout) {}

    void paint(QPainter& painter, const host::TextureImage* still) const;

private:
    StillClipLayout m_layout;
};

} // namespace qrw
