#include "still_overlay_cut.h"

#include "waveform_graticule.h"

namespace qrw {

double stillShare(double splitPosition, bool sideFlipped)
{
    // The position is stored as given; a value outside 0..1 (or not a number)
    // must not give a negative or oversized cut.
    const double f = splitPosition > 0.0 ? (splitPosition < 1.0 ? splitPosition : 1.0) : 0.0;
    return sideFlipped ? 1.0 - f : f;
}

ClipRect waveformStillCut(OverlayMode mode, double splitPosition, bool sideFlipped, double width, double height)
{
    if (mode != OverlayMode::splitVertical) {
        return {0, 0, width, height};
    }
    const double share = stillShare(splitPosition, sideFlipped) * width;
    return {sideFlipped ? width - share : 0.0, 0, share, height};
}

std::vector<ClipRect> ParadeSplitClipper::clip() const
{
    const Fields& f = m_fields;
    if (!f.vertical) {
        return {{0, 0, f.width, f.height}};
    }
    // The kernel's thirds: 192 columns each, after a dark column, scaled to
    // the box if it is not the image's width.
    const double column = f.width / geometry::kWaveformWidth;
    const double third = geometry::kParadeThirdWidth * column;
    const double share = stillShare(f.splitPosition, f.sideFlipped);
    const double start = f.sideFlipped ? (1.0 - share) * third : 0.0;
    std::vector<ClipRect> rects;
    for (int i = 0; i < geometry::kParadeParts; ++i) {
        rects.push_back({geometry::paradeThirdLeft(i) * column + start, 0, share * third, f.height});
    }
    return rects;
}

bool ParadeSplitClipper::shouldReclip(const ParadeSplitClipper& previous) const
{
    const Fields& p = previous.m_fields;
    return m_fields.sideFlipped != p.sideFlipped || m_fields.splitPosition != p.splitPosition
           || m_fields.vertical != p.vertical;
}

} // namespace qrw
