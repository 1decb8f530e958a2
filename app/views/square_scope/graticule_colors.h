#pragma once

#include "views/geometry/scope_geometry.h"
#include "views/geometry/vectorscope_graticule_geometry.h"

#include <QColor>
#include <QPointF>

// The square scopes' graticule data, as the painter's colours and points.
namespace qrw {

inline QColor colorOf(const geometry::GraticuleColor& c)
{
    QColor color(QRgb(0xFF000000u | c.rgb));
    color.setAlphaF(static_cast<float>(c.opacity));
    return color;
}

inline QPointF pointOf(geometry::Point p)
{
    return {p.x, p.y};
}

} // namespace qrw
