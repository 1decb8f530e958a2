#pragma once

#include "overlay_state.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

namespace qrw {

// The still overlay's divider handle: a dark circle with a split icon on the
// divider. Dragging it moves the divider (OverlayState.splitPosition); the
// cut is drawn by the view, nothing is sent to the capture side. UI thread.
class SplitHandle : public QWidget {
public:
    static constexpr double kOpacity = 0.7;
    // The icon's size as a part of the handle's diameter.
    static constexpr double kIconScale = 2.0 / 3.0;

    SplitHandle(OverlayState& overlay, QWidget* parent);

    // The frame the divider moves on and how many widget pixels one frame pixel takes.
    void setFrame(QSizeF frame, double scale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    OverlayState& m_overlay;
    QSizeF m_frame;
    double m_scale = 1;
    bool m_dragging = false;
    QPointF m_lastGlobal;
};

} // namespace qrw
