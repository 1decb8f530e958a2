#include "scaled_canvas.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace qrw {

ScaledCanvas::ScaledCanvas(QWidget* content, QSize logicalSize, QWidget* parent)
    : QGraphicsView(parent), m_content(content), m_logicalSize(logicalSize)
{
    auto* scene = new QGraphicsScene(this);
    content->setFixedSize(logicalSize);
    // The embedded widget is a window of its own: without this it would
    // paint the window colour over the frame behind it.
    content->setAttribute(Qt::WA_NoSystemBackground);
    content->setAttribute(Qt::WA_TranslucentBackground);
    m_proxy = scene->addWidget(content);
    m_proxy->setPos(0, 0);
    scene->setSceneRect(0, 0, logicalSize.width(), logicalSize.height());
    setScene(scene);

    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignCenter);
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(1, 1);
}

int ScaledCanvas::heightForWidth(int width) const
{
    return static_cast<int>(std::lround(static_cast<double>(width) * m_logicalSize.height() / m_logicalSize.width()));
}

void ScaledCanvas::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    fit();
}

void ScaledCanvas::fit()
{
    const QSize available = viewport()->size();
    const double sx = static_cast<double>(available.width()) / m_logicalSize.width();
    const double sy = static_cast<double>(available.height()) / m_logicalSize.height();
    m_scale = std::max(0.0, std::min(sx, sy));
    if (m_scale <= 0.0) {
        return; // not laid out yet; a zero scale cannot be inverted
    }
    setTransform(QTransform::fromScale(m_scale, m_scale));
    centerOn(m_logicalSize.width() / 2.0, m_logicalSize.height() / 2.0);
}

} // namespace qrw
