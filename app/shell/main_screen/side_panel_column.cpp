/*
 * Stacks the panel strips in a scroll area and keeps its size hint in step with them. A strip's
 * change of extent or a change of the scroll range calls updateGeometry, so the parent layout asks
 * for sizeHint again; the scroll range also changes the panel widths through applyWidths. Heights
 * go the other way: a resize caps the fitted panels at the viewport's height.
 */
#include "side_panel_column.h"

#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qrw {

SidePanelColumn::SidePanelColumn(std::array<QWidget*, kSidePanelCount> panels, std::array<bool, kSidePanelCount> shown,
                                 QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("sidePanelColumn"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    // Only the panels' own controls take the focus; the column is scrolled by wheel or bar.
    setFocusPolicy(Qt::NoFocus);
    // With a fixed horizontal policy the layout gives the column the width of sizeHint, so a
    // change to that hint needs an updateGeometry to take effect.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The picture's background shows between and below the panels.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kSidePanelCount; ++i) {
        StripShape shape{.contentWidth = sidePanelWidths[i], .animatesWidth = true, .centred = true};
        m_strips[i] = new AnimatedStrip(panels[i], shape, shown[i], column);
        layout->addWidget(m_strips[i], 0, Qt::AlignRight);
        connect(m_strips[i], &AnimatedStrip::extentChanged, this, [this] { updateGeometry(); });
    }
    // The stretch takes the spare height, which keeps the panels packed at the top.
    layout->addStretch(1);
    setWidget(column);
    // setWidget fills the column with the window colour; the panels bring their own.
    column->setAutoFillBackground(false);
    // The bar appears and goes with the panels' height, and takes width.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        applyWidths();
        updateGeometry();
    });
}

void SidePanelColumn::setFocusFallback(QWidget* fallback)
{
    for (AnimatedStrip* strip : m_strips) {
        strip->setFocusFallback(fallback);
    }
}

void SidePanelColumn::fitToVisibleHeight(SidePanel panel)
{
    m_fitted[static_cast<int>(panel)] = true;
    // Applied at once, since no resize has to follow this call.
    applyVisibleHeight();
}

void SidePanelColumn::setWidthLimit(int limit)
{
    m_widthLimit = limit;
    applyWidths();
}

void SidePanelColumn::applyWidths()
{
    // With a limit of 380 and a bar of 14, the panels of 250 and 350 keep their width and those of
    // 400 and 500 get 366. A limit smaller than the bar gives 0, not a negative width.
    const int bar = verticalScrollBar()->maximum() > 0 ? verticalScrollBar()->sizeHint().width() : 0;
    for (int i = 0; i < kSidePanelCount; ++i) {
        m_strips[i]->setContentWidth(std::clamp(m_widthLimit - bar, 0, sidePanelWidths[i]));
    }
}

void SidePanelColumn::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    applyVisibleHeight();
}

void SidePanelColumn::applyVisibleHeight()
{
    for (int i = 0; i < kSidePanelCount; ++i) {
        if (QWidget* content = m_strips[i]->content(); m_fitted[i] && content != nullptr) {
            content->setMaximumHeight(viewport()->height());
        }
    }
}

QSize SidePanelColumn::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const AnimatedStrip* strip : m_strips) {
        width = std::max(width, strip->sizeHint().width());
        height += strip->sizeHint().height();
    }
    // When the strips all have a width of 0 the column asks for none, not even for the bar.
    if (width > 0 && verticalScrollBar()->maximum() > 0) {
        width += verticalScrollBar()->sizeHint().width();
    }
    return {width, height};
}

QSize SidePanelColumn::minimumSizeHint() const
{
    // The height of 0 lets the column become shorter than its panels, which then scroll.
    return {sizeHint().width(), 0};
}

} // namespace qrw
