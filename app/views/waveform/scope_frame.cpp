#include "scope_frame.h"

#include "app_style.h"
#include "panel_decoration.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qrw {

ScopeFrame::ScopeFrame(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    layout->addWidget(child);
}

void ScopeFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    roundedPanelDecoration(colorPanel).paint(painter, QRectF(rect()));
}

} // namespace qrw
