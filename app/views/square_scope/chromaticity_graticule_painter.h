#pragma once

#include "views/geometry/chromaticity_graticule.h"

#include <QSizeF>

#include <optional>

class QPainter;

namespace qrw {

// Draws the CIE 1931 plot over the chromaticity image on the 276 x 276
// canvas: the geometry of chromaticityGraticule for the hovered point.
// Repaints only when the hover point changes.
class ChromaticityGraticulePainter {
public:
    static constexpr int axisLabelPixelSize = 5;
    static constexpr int readoutPixelSize = 10;

    explicit ChromaticityGraticulePainter(std::optional<geometry::Chromaticity> hover) : m_hover(hover) {}

    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const ChromaticityGraticulePainter& previous) const;

    std::optional<geometry::Chromaticity> hover() const { return m_hover; }

private:
    std::optional<geometry::Chromaticity> m_hover;
};

} // namespace qrw
