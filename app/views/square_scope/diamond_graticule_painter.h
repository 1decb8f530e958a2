#pragma once

#include "views/geometry/diamond_graticule.h"

#include <QSizeF>

#include <span>
#include <vector>

class QPainter;

namespace qrw {

// Draws the two diamonds' outline, the centre line and the corner labels on
// a canvas of the diamond image's size. Its items are constant, so it never
// repaints because its view was rebuilt.
class DiamondGraticulePainter {
public:
    static constexpr double lineWidth = 1.0;
    static constexpr int labelPixelSize = 9;

    explicit DiamondGraticulePainter(std::span<const geometry::DiamondItem> items) : m_items(items.begin(), items.end())
    {}

    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const DiamondGraticulePainter& previous) const;

private:
    std::vector<geometry::DiamondItem> m_items;
};

} // namespace qrw
