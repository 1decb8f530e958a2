#pragma once

#include <QWidget>

namespace qrw {

// One side's input band of a frameless window's resize edges: a thin strip
// laid over the edge of the content, so the content itself reaches the
// window's edge. Pressing on it resizes the window from that side, or from
// both sides at a corner; hovering shows the matching cursor. UI thread.
class ResizeBand : public QWidget {
    Q_OBJECT
public:
    // `root` is the view whose edges the band lies on; the band is its child.
    ResizeBand(QWidget& root, Qt::Edge side, int thickness);

    // Lays the band along its side of the root.
    void place();

signals:
    // Just before the window manager is asked to resize from `edges`.
    void resizeRequested(Qt::Edges edges);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Qt::Edges edgesAt(QPoint bandPoint) const;

    QWidget& m_root;
    Qt::Edge m_side;
    int m_thickness;
};

} // namespace qrw
