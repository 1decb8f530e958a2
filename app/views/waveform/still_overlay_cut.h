#pragma once

// Which part of a still waveform lies over the live one. The waveform's
// horizontal axis is the picture's, so with a vertical split the still covers
// the same columns of the waveform as of the picture; a parade repeats that
// cut in each of its three compressed copies of the picture's width. Pure.

#include "overlay_state.h"

#include <vector>

namespace qrw {

struct ClipRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ClipRect&) const = default;
};

// The still's share of the width under a vertical split: the divider's
// position, or the rest when the side is flipped; kept within 0 to 1.
double stillShare(double splitPosition, bool sideFlipped);

// The part of a width x height still waveform shown over a non-parade tile:
// a vertical split cuts the still's share, aligned left (right when flipped);
// the other modes show all of it.
ClipRect waveformStillCut(OverlayMode mode, double splitPosition, bool sideFlipped, double width, double height);

// The clip of a still parade: under a vertical split one rectangle per third,
// each covering the still's columns of that third; otherwise the whole box.
class ParadeSplitClipper {
public:
    struct Fields {
        double splitPosition = 0.5;
        bool sideFlipped = false;
        double width = 0;
        double height = 0;
        bool vertical = true;
        bool operator==(const Fields&) const = default;
    };

    explicit ParadeSplitClipper(Fields fields) : m_fields(fields) {}

    const Fields& fields() const { return m_fields; }
    std::vector<ClipRect> clip() const;
    // Width and height are constants of the tile; only the cut decides.
    bool shouldReclip(const ParadeSplitClipper& previous) const;

private:
    Fields m_fields;
};

} // namespace qrw
