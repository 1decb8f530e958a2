/*
 * Lays a strip over one side of the root and turns a left press on it into a resize by the window
 * system. Hovering and pressing both ask edgesAt(), so the cursor shown matches the direction of
 * the resize that follows.
 */
#include "resize_band.h"

#include "resize_edges.h"

#include <QMouseEvent>
#include <QWindow>

namespace qrw {

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // The top-left and bottom-right corners share the falling diagonal; the other two share
        // the rising one.
        const bool falling =
            ((edges & Qt::LeftEdge) && (edges & Qt::TopEdge)) || ((edges & Qt::RightEdge) && (edges & Qt::BottomEdge));
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal) {
        return Qt::SizeHorCursor;
    }
    if (vertical) {
        return Qt::SizeVerCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace

ResizeBand::ResizeBand(QWidget& root, Qt::Edge side, int thickness)
    : QWidget(&root), m_root(root), m_side(side), m_thickness(thickness)
{
    // Without tracking, moves arrive only while a button is held, and the cursor would not follow
    // a hover.
    setMouseTracking(true);
    // Transparent: the content below shows through the band.
    setAttribute(Qt::WA_NoSystemBackground);
    place();
}

void ResizeBand::place()
{
    const QSize size = m_root.size();
    switch (m_side) {
    case Qt::TopEdge:
        setGeometry(0, 0, size.width(), m_thickness);
        break;
    case Qt::BottomEdge:
        setGeometry(0, size.height() - m_thickness, size.width(), m_thickness);
        break;
    case Qt::LeftEdge:
        setGeometry(0, 0, m_thickness, size.height());
        break;
    case Qt::RightEdge:
        setGeometry(size.width() - m_thickness, 0, m_thickness, size.height());
        break;
    }
    raise();
}

Qt::Edges ResizeBand::edgesAt(QPoint bandPoint) const
{
    // Tested in the root's coordinates, so the ends of a band count as corners: in a 1280 x 720
    // root with thickness 4, point (2, 1) of the right band maps to (1278, 1), which gives right
    // and top.
    return resizeEdgesAt(mapTo(&m_root, bandPoint), m_root.size(), m_thickness);
}

void ResizeBand::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(cursorFor(edgesAt(event->position().toPoint())));
    QWidget::mouseMoveEvent(event);
}

void ResizeBand::mousePressEvent(QMouseEvent* event)
{
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !edges) {
        QWidget::mousePressEvent(event);
        return;
    }
    emit resizeRequested(edges);
    // The handle is null until the native window exists; then only the signal goes out.
    if (QWindow* handle = window()->windowHandle()) {
        handle->startSystemResize(edges);
    }
    event->accept();
}

} // namespace qrw
