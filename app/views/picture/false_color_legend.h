#pragma once

#include "false_color_legend_painter.h"
#include "overlay_state.h"
#include "state_holder.h"

#include <QWidget>

class QVariantAnimation;

namespace qrw {

class ColormapState;

// The false-colour legend left of the picture: 82 px wide while false colour
// is on and 0 px while it is off, sliding between the two. Its content keeps
// its full width and is cut at the right while it slides, never squeezed:
// labels and ticks on the left, the current colormap's bands on the right
// over a checkerboard that shows through transparent bands. UI thread only.
class FalseColorLegend : public QWidget {
public:
    static constexpr int kWidth = 82;
    static constexpr int kSlideMs = 250;
    static constexpr int kCheckerboardWidth = 40;

    FalseColorLegend(OverlayState& overlay, ColormapState& colormap, QWidget* parent);
    ~FalseColorLegend() override;

    const FalseColorLegendPainter& painter() const { return m_painter; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void slideTo(int width);

    OverlayState& m_overlay;
    HandlerId m_listener = 0;
    StateWatch m_colormapWatch;
    FalseColorLegendPainter m_painter;
    QVariantAnimation* m_slide;
    int m_target;
};

} // namespace qrw
