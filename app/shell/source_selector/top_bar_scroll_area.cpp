/*
 * Keeps a visible scroll bar above the viewport in step with the area's own hidden one. Signals
 * carry range and value between the bars, while resizes and style changes place the top bar again
 * in the margin kept for it.
 */
#include "top_bar_scroll_area.h"

#include <QEvent>
#include <QScrollBar>

namespace qrw {

TopBarScrollArea::TopBarScrollArea(QWidget* parent)
    : QScrollArea(parent), m_topBar(new QScrollBar(Qt::Horizontal, this))
{
    m_topBar->setObjectName(QStringLiteral("topScrollBar"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* hidden = horizontalScrollBar();
    m_topBar->setRange(hidden->minimum(), hidden->maximum());
    m_topBar->setSingleStep(hidden->singleStep());
    // The area sets the hidden bar's page step after its range, without a
    // signal; the page is the viewport's width, as the area makes it.
    connect(hidden, &QScrollBar::rangeChanged, m_topBar, [this, hidden](int minimum, int maximum) {
        m_topBar->setRange(minimum, maximum);
        m_topBar->setPageStep(viewport()->width());
        m_topBar->setSingleStep(hidden->singleStep());
    });
    // The two connections do not chase each other, because a scroll bar emits valueChanged only
    // when its value differs from before.
    connect(hidden, &QScrollBar::valueChanged, m_topBar, &QScrollBar::setValue);
    connect(m_topBar, &QScrollBar::valueChanged, hidden, &QScrollBar::setValue);
    placeTopBar();
}

void TopBarScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeTopBar();
}

void TopBarScrollArea::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    // Another style can give the bar another height, and the margin has to follow.
    if (event->type() == QEvent::StyleChange) {
        placeTopBar();
    }
}

void TopBarScrollArea::placeTopBar()
{
    const int height = m_topBar->sizeHint().height();
    // New margins resize the viewport, which can bring another resizeEvent, so they are set only
    // when the height differs.
    if (viewportMargins().top() != height) {
        setViewportMargins(0, height, 0, 0);
    }
    const QRect inside = contentsRect();
    m_topBar->setGeometry(inside.left(), inside.top(), inside.width(), height);
    m_topBar->setPageStep(viewport()->width());
}

} // namespace qrw
