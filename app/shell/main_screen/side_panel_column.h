#pragma once

#include "animated_strip.h"

#include <QScrollArea>

#include <array>
#include <limits>

namespace qrw {

// The side panels from top to bottom, and the width each keeps.
enum class SidePanel { settings, colorFilterMenu, metadata, logs };
inline constexpr int kSidePanelCount = 4;
inline constexpr std::array<int, kSidePanelCount> sidePanelWidths{250, 350, 400, 500};
constexpr int sidePanelWidth(SidePanel panel)
{
    return sidePanelWidths[static_cast<int>(panel)];
}

// The column of side panels beside the picture: the shown ones stacked
// without gaps at its right edge, as wide as the widest, scrolled by the
// user when they are higher than the space. UI thread.
class SidePanelColumn : public QScrollArea {
    Q_OBJECT
public:
    // Takes the four panel views in the order of SidePanel; each starts as given.
    SidePanelColumn(std::array<QWidget*, kSidePanelCount> panels, std::array<bool, kSidePanelCount> shown,
                    QWidget* parent = nullptr);

    AnimatedStrip& strip(SidePanel panel) { return *m_strips[static_cast<int>(panel)]; }
    void setFocusFallback(QWidget* fallback);
    // That panel is never higher than the column shows; its own layout fits
    // its content into that height.
    void fitToVisibleHeight(SidePanel panel);
    // The column, its scroll bar included, is never wider than that: a panel
    // wider than the room left narrows to it. Unlimited until set.
    void setWidthLimit(int limit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyVisibleHeight();
    void applyWidths();

    std::array<AnimatedStrip*, kSidePanelCount> m_strips{};
    std::array<bool, kSidePanelCount> m_fitted{};
    int m_widthLimit = std::numeric_limits<int>::max();
};

} // namespace qrw
