/*
 * Computes the scale drawn over the vectorscope image and tells whether a canvas point falls in
 * one of its boxes. Each mark's colour goes through the same conversion for the chosen colour
 * space, then is shifted so that coordinates count from the centre. Those coordinates stay
 * unzoomed, and the bounded zoom travels beside them. insideBox undoes that scaling, so it needs
 * the zoom the boxes were drawn with.
 */
#include "views/geometry/vectorscope_graticule_geometry.h"

#include <algorithm>
#include <cmath>

namespace qrw::geometry {

namespace {

Point minusCentre(Point p)
{
    return {p.x - kChromaZero, p.y - kChromaZero};
}

GraticuleColor boxColor(std::uint32_t rgb, bool colored, double opacity)
{
    return {colored ? rgb : 0xFFFFFFu, opacity};
}

} // namespace

double boundedVectorscopeZoom(double zoom)
{
    // NaN must be caught first: it fails every comparison, so std::clamp would hand it back
    // unchanged. Infinity becomes 256 and negative zooms become 0.
    if (std::isnan(zoom)) {
        return 1.0;
    }
    return std::clamp(zoom, 0.0, kMaxVectorscopeZoom);
}

SquareRect vectorscopeImageRect(double zoom)
{
    // Zoom 1 gives side 256 and corner 10; zoom 2 gives side 512 and corner -118, past the canvas
    // edge.
    const double side = kSquareScopeSize * boundedVectorscopeZoom(zoom);
    const double corner = (kSquareCanvasSize - side) / 2.0;
    return {corner, corner, side};
}

VectorscopeGraticule vectorscopeGraticule(const VectorscopeGraticuleInput& input)
{
    VectorscopeGraticule g;
    g.zoom = boundedVectorscopeZoom(input.zoom);
    const Point zero = minusCentre(vectorscopePointOfCodes(kChromaZero, kChromaZero));
    g.zero = zero;
    // The direction of a point from zero chroma.
    const auto angleOf = [&](Point d) { return std::atan2(d.y - zero.y, d.x - zero.x); };
    // Only the marker's direction is used, so the skin-tone line is there even when smpteBoxes is
    // off.
    const Point plusI = minusCentre(rgbToVectorscopePoint(rgbOfHex(kIqMarkers[kPlusIMarker].rgb), input.space));
    const double skin = angleOf(plusI);
    g.lines.push_back({zero, {zero.x + kSkinToneLength * std::cos(skin), zero.y + kSkinToneLength * std::sin(skin)}});
    for (const VectorscopeMark& target : kVectorscopeTargets) {
        const Rgb full = rgbOfHex(target.rgb);
        const Point d = minusCentre(rgbToVectorscopePoint(full, input.space));
        const double angle = angleOf(d);
        g.lines.push_back({d, zero});
        g.boxes.push_back({d, angle, kTargetBoxSize, boxColor(target.rgb, input.coloredBoxes, kTargetBoxOpacity)});
        // The 75 % colour supplies only the distance from zero; the angle stays the full colour's,
        // which keeps the small box on the target's line.
        const Rgb dim{full.r * saturation75, full.g * saturation75, full.b * saturation75};
        const Point d75 = minusCentre(rgbToVectorscopePoint(dim, input.space));
        const double length = std::hypot(d75.x - zero.x, d75.y - zero.y);
        g.boxes.push_back({{zero.x + length * std::cos(angle), zero.y + length * std::sin(angle)},
                           angle,
                           kTargetBox75Size,
                           boxColor(target.rgb, input.coloredBoxes, kTargetBox75Opacity)});
    }
    if (input.smpteBoxes) {
        for (const VectorscopeMark& marker : kIqMarkers) {
            const Point d = minusCentre(rgbToVectorscopePoint(rgbOfHex(marker.rgb), input.space));
            g.boxes.push_back(
                {d, angleOf(d), kIqBoxSize, boxColor(marker.rgb, input.coloredBoxes, kTargetBoxOpacity), kIqBoxWidth});
        }
    }
    const auto label = [&](const VectorscopeMark& mark) {
        const Point d = minusCentre(rgbToVectorscopePoint(rgbOfHex(mark.rgb), input.space));
        g.labels.push_back({std::string(mark.label), {d.x + mark.labelOffset.x, d.y + mark.labelOffset.y}});
    };
    std::for_each(kVectorscopeTargets.begin(), kVectorscopeTargets.end(), label);
    if (input.smpteBoxes) {
        std::for_each(kIqMarkers.begin(), kIqMarkers.end(), label);
    }
    return g;
}

bool insideBox(const VectorscopeBox& box, double zoom, Point canvas, double tolerance)
{
    if (zoom <= 0.0) {
        return false;
    }
    // Back to the centre-relative frame, then turned onto the box's axes.
    const double x = (canvas.x - kVectorscopeCentre.x) / zoom - box.centre.x;
    const double y = (canvas.y - kVectorscopeCentre.y) / zoom - box.centre.y;
    const double c = std::cos(box.angle);
    const double s = std::sin(box.angle);
    const double along = x * c + y * s;
    const double across = -x * s + y * c;
    // The tolerance is in canvas pixels, hence the division: size 10 at zoom 2 with tolerance 4
    // reaches 5 + 2 = 7 from the box's centre along each axis.
    const double half = box.size / 2.0 + tolerance / zoom;
    return std::fabs(along) <= half && std::fabs(across) <= half;
}

} // namespace qrw::geometry
