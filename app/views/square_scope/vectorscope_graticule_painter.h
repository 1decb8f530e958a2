#pragma once

#include "views/geometry/vectorscope_graticule_geometry.h"

#include <QSizeF>

class QPainter;

namespace qrw {

// Draws the vectorscope's scale over its image on the 276 x 276 canvas: the
// geometry of vectorscopeGraticule, every stroke first with a dark outline.
// Repaints only when one of its four fields changes; the zoom compares as a
// number, so a NaN zoom always repaints.
class VectorscopeGraticulePainter {
public:
    static constexpr double lineWidth = 0.75;
    static constexpr double lineOpacity = 0.3;
    static constexpr double outlineWidth = 1.25;
    static constexpr double outlineOpacity = 0.3;
    static constexpr int labelPixelSize = 9;

    VectorscopeGraticulePainter(double zoom, geometry::ColorSpace space, bool coloredBoxes, bool smpteBoxes)
        : m_zoom(zoom), m_space(space), m_coloredBoxes(coloredBoxes), m_smpteBoxes(smpteBoxes)
    {}

    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const VectorscopeGraticulePainter& previous) const
    {
        return !(m_zoom == previous.m_zoom) || m_space != previous.m_space || m_coloredBoxes != previous.m_coloredBoxes
               || m_smpteBoxes != previous.m_smpteBoxes;
    }

    double zoom() const { return m_zoom; }
    geometry::ColorSpace colorSpace() const { return m_space; }
    geometry::VectorscopeGraticule graticule() const;

private:
    double m_zoom;
    geometry::ColorSpace m_space;
    bool m_coloredBoxes;
    bool m_smpteBoxes;
};

} // namespace qrw
