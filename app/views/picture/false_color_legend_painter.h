#pragma once

#include "colormap_stop.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace qrw {

// The legend's IRE scale: -9 at the bottom edge, 109 at the top.
inline constexpr double kLegendBottomLevel = -9.0;
inline constexpr double kLegendTopLevel = 109.0;
inline constexpr double kLegendLevelSpan = kLegendTopLevel - kLegendBottomLevel;
// A mark every 5 IRE from 0 to 100.
inline constexpr int kLegendMarkStep = 5;
inline constexpr int kLegendMarkCount = 21;
inline constexpr int kLegendLabelPixelSize = 15;
// Between the labels' right edge (and the ticks' start) and the middle.
inline constexpr double kLegendTickLength = 10.0;
// The label box starts this far above its tick.
inline constexpr double kLegendLabelRise = 12.0;

// y of an IRE level on a canvas of that height.
double legendLevelY(double level, double height);

struct LegendBand {
    QRectF rect;
    QColor color;
};

struct LegendMark {
    QString label;
    // Right-aligned text box: top-left at (0, y - 12), m - 10 wide, one line high.
    QRectF textBox;
    QLineF tick;
};

// What the legend draws, as data.
struct FalseColorLegendGeometry {
    // Bottom to top; the first, below the first stop, is transparent.
    std::vector<LegendBand> bands;
    std::vector<LegendMark> marks;
};

// The legend on a canvas of `size`: in the right half, each stop's colour
// from its level up to the next stop's (one pixel taller downwards, so
// neighbours leave no gap), the last one up to the top edge; in the left
// half a label and a tick every 5 IRE. Band edges beyond the canvas are cut
// to it.
FalseColorLegendGeometry falseColorLegendGeometry(const Colormap& colormap, QSizeF size, double lineHeight);

// Paints the legend of one colormap. Repaint only when the colormap or the
// canvas size changed.
class FalseColorLegendPainter {
public:
    explicit FalseColorLegendPainter(Colormap colormap = {}) : m_colormap(std::move(colormap)) {}

    const Colormap& colormap() const { return m_colormap; }
    bool shouldRepaint(const FalseColorLegendPainter& previous) const { return previous.m_colormap != m_colormap; }

    void paint(QPainter& painter, QSizeF size) const;

private:
    Colormap m_colormap;
};

} // namespace qrw
