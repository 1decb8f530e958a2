#pragma once

#include "diamond_graticule_painter.h"
#include "square_scope_canvas.h"

namespace qrw {

// The double-diamond display on the square scope's canvas: inside a black
// frame inset by 4, the live diamond texture (the still's over it while the
// overlay is on) and the outline over it, both 256 x 256 and centred, so
// the outline's corners sit on the image's. No label, no markers. UI thread.
class DiamondView : public SquareScopeCanvas {
public:
    explicit DiamondView(QWidget* parent = nullptr);

    const DiamondGraticulePainter& graticule() const { return m_painter; }

protected:
    void paintUnder(QPainter& painter) const override;
    void paintOver(QPainter& painter) const override;

private:
    DiamondGraticulePainter m_painter;
};

} // namespace qrw
