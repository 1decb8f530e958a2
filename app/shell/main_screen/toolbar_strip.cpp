#include "toolbar_strip.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace qrw {

ToolbarStrip::ToolbarStrip(QWidget* toolbar, QWidget* parent)
    : QWidget(parent), m_toolbar(toolbar), m_area(new QScrollArea(this)), m_bar(new QScrollBar(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("toolbarStrip"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setAutoFillBackground(false);
    m_area->viewport()->setAutoFillBackground(false);
    m_area->setWidgetResizable(false);
    m_area->setFocusPolicy(Qt::NoFocus);
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_area->setWidget(m_toolbar);
    // The toolbar is transparent outside its own boxes; setWidget would fill it.
    m_toolbar->setAutoFillBackground(false);
    m_toolbar->installEventFilter(this);
    m_area->viewport()->installEventFilter(this);
    m_bar->setFixedHeight(scrollBarHeight);
    m_bar->hide();
    // The top bar stands in for the area's own bottom one.
    QScrollBar* inner = m_area->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
        m_bar->setRange(minimum, maximum);
        m_bar->setPageStep(m_area->viewport()->width());
        m_bar->setVisible(maximum > minimum);
        fitInto(m_maxWidth);
    });
    connect(inner, &QScrollBar::valueChanged, m_bar, &QScrollBar::setValue);
    connect(m_bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
}

void ToolbarStrip::fitInto(int maxWidth)
{
    m_maxWidth = maxWidth;
    if (!m_toolbar) {
        return;
    }
    const QSize wanted = m_toolbar->size();
    const int width = std::clamp(wanted.width(), 0, std::max(maxWidth, 0));
    // The bar lies over the toolbar's top edge: showing it never moves the toolbar.
    m_area->setGeometry(0, 0, width, wanted.height());
    m_bar->setGeometry(0, 0, width, scrollBarHeight);
    m_bar->raise();
    resize(width, wanted.height());
}

bool ToolbarStrip::eventFilter(QObject* watched, QEvent* event)
{
    // The toolbar grows and shrinks with its own collapse animation.
    if (watched == m_toolbar && event->type() == QEvent::LayoutRequest) {
        m_toolbar->resize(m_toolbar->sizeHint());
    } else if (watched == m_toolbar && event->type() == QEvent::Resize) {
        fitInto(m_maxWidth);
    } else if (watched == m_area->viewport() && event->type() == QEvent::Wheel && m_bar->isVisibleTo(this)) {
        // A plain mouse wheel turns only vertically; the strip scrolls sideways with it.
        QCoreApplication::sendEvent(m_area->horizontalScrollBar(), event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qrw
