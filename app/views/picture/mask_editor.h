#pragma once

#include "mask_drag.h"
#include "mask_state.h"
#include "video_worker.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

namespace qrw {

// The measurement mask over the picture: the darkened outside, the body
// with its white border (drag to move) and the two corner handles (drag to
// resize). Laid out in frame pixels and drawn at the picture's scale; every
// drag update stores the new rectangle in MaskState and sends it to the
// capture side, the end of a drag asks for the render parameters to be
// applied again. UI thread only.
class MaskEditor : public QWidget {
public:
    using MaskBroadcast = std::function<void(const MaskRect& rect, bool active)>;

    MaskEditor(MaskState& state, MaskBroadcast broadcast, QWidget* parent);
    ~MaskEditor() override;

    // The frame the editor covers, how many widget pixels one frame pixel
    // takes and where the frame's origin lies in the widget (a fraction of
    // a pixel off its corner).
    void setFrame(QSizeF frame, double scale, QPointF origin);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF toFrame(QPointF widgetPoint) const;
    void showCursorFor(std::optional<MaskDragPart> part);

    MaskState& m_state;
    MaskBroadcast m_broadcast;
    HandlerId m_listener = 0;
    QSizeF m_frame;
    double m_scale = 1;
    QPointF m_origin;
    std::optional<MaskDragPart> m_dragged;
    QPointF m_lastGlobal;
    bool m_moved = false;
};

} // namespace qrw
