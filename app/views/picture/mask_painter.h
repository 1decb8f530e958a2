#pragma once

#include "mask_state.h"

#include <QSizeF>

class QPainter;

namespace qrw {

// Darkens the frame outside the measurement mask: black at 70 % over the
// frame rectangle minus the mask rectangle. A mask partly or wholly outside
// the frame darkens the whole frame outside their overlap.
class MaskPainter {
public:
    static constexpr double kOutsideOpacity = 0.7;

    explicit MaskPainter(const MaskState::Rect& rect) : m_rect(rect) {}

    // Paints in frame pixels on a painter whose transform maps them.
    void paint(QPainter& painter, QSizeF frame) const;

private:
    MaskState::Rect m_rect;
};

} // namespace qrw
