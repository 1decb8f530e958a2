#pragma once

// The double-diamond display's outline as geometry on its 256 x 256 canvas:
// the upper diamond (green and blue corners) over the lower one (green and
// red), joined at the centre, with the vertical centre line. Pure.

#include "views/geometry/scope_geometry.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace qrw::geometry {

struct DiamondItem {
    Point point;
    std::string_view label;
    // Joined to the top centre; otherwise to the bottom centre.
    bool upper = true;
};

inline constexpr std::array<DiamondItem, 4> kDiamondGraticuleItems{{
    {{0.0, 64.0}, "G", true},
    {{255.0, 64.0}, "B", true},
    {{0.0, 192.0}, "G", false},
    {{255.0, 192.0}, "R", false},
}};

inline constexpr double kDiamondLabelWidth = 10.0;
inline constexpr double kDiamondLineOpacity = 0.2;

struct DiamondLine {
    Point from;
    Point to;
};

struct DiamondLabel {
    std::string_view text;
    // The label's 10-wide box, centred under its corner.
    Point topLeft;
};

struct DiamondGraticule {
    // The centre line, then for each item its line to the centre and to its end.
    std::vector<DiamondLine> lines;
    std::vector<DiamondLabel> labels;
};

inline DiamondGraticule diamondGraticule(std::span<const DiamondItem> items, double width = kSquareScopeSize,
                                         double height = kSquareScopeSize)
{
    const Point top{width / 2.0, 0.0};
    const Point bottom{width / 2.0, height};
    const Point centre{width / 2.0, height / 2.0};
    DiamondGraticule g;
    g.lines.push_back({top, bottom});
    for (const DiamondItem& item : items) {
        g.lines.push_back({item.point, centre});
        g.lines.push_back({item.point, item.upper ? top : bottom});
        g.labels.push_back(
            {item.label, {item.point.x - kDiamondLabelWidth / 2.0, item.point.y + kDiamondLabelWidth / 2.0}});
    }
    return g;
}

} // namespace qrw::geometry
