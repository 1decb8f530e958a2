#pragma once

// The UV vectorscope's scale as geometry: where a colour lands on the
// 256 x 256 vectorscope image, where the image lies on its 276 x 276 canvas
// at a zoom, and the graticule's lines, target boxes and labels. Pure:
// the graticule painter draws what this returns, the agreement tests check
// the renderer's traces against it.

#include "views/geometry/scope_geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qrw::geometry {

struct VectorscopeMark {
    std::string_view label;
    std::uint32_t rgb = 0;
    // Added to the mark's point to place its label's box.
    Point labelOffset;
};

inline constexpr std::array<VectorscopeMark, 6> kVectorscopeTargets{{
    {"R", 0xFF0000, {-20, -5}},
    {"MG", 0xFF00FF, {5, -5}},
    {"B", 0x0000FF, {0, -5}},
    {"CY", 0x00FFFF, {5, 0}},
    {"G", 0x00FF00, {-2, 2}},
    {"YL", 0xFFFF00, {-10, -20}},
}};

// The SMPTE I and Q axis markers.
inline constexpr std::array<VectorscopeMark, 3> kIqMarkers{{
    {"+Q", 0x410077, {5, -10}},
    {"+I", 0x692A00, {-20, -15}},
    {"-I", 0x003F69, {-2, 2}},
}};
inline constexpr std::size_t kPlusIMarker = 1;

// The image's centre on the canvas, about which image and graticule zoom.
inline constexpr Point kVectorscopeCentre{kSquareCanvasSize / 2.0, kSquareCanvasSize / 2.0};
// The skin-tone line runs from zero chroma along the I axis of the colour
// space shown, through its +I marker: skin tones of every complexion lie
// near it.
inline constexpr double kSkinToneLength = 128.0;
inline constexpr double kTargetBoxSize = 10.0;
inline constexpr double kTargetBox75Size = 5.0;
inline constexpr double kIqBoxSize = 5.0;
inline constexpr double saturation75 = 0.75;
inline constexpr double kTargetBoxOpacity = 0.7;
inline constexpr double kTargetBox75Opacity = 0.5;
inline constexpr double kTargetBoxWidth = 1.0;
inline constexpr double kIqBoxWidth = 0.75;
inline constexpr double kVectorscopeLabelWidth = 20.0;

// A stored scale is applied as it is, but kept to this range, so no stored
// value makes the image's size overflow or the paint fail. At the upper end
// one image pixel is as large as the whole image at 1:1.
inline constexpr double kMaxVectorscopeZoom = 256.0;

// The zoom the view draws with: the stored scale kept to 0 .. maxVectorscopeZoom; 1 for NaN.
double boundedVectorscopeZoom(double zoom);

// Where the image lies on the canvas at a zoom: a square of side 256 x zoom
// centred on the canvas's centre.
struct SquareRect {
    double left = 0.0;
    double top = 0.0;
    double side = 0.0;
    bool operator==(const SquareRect&) const = default;
};
SquareRect vectorscopeImageRect(double zoom);

// A colour of the graticule's lines and boxes.
struct GraticuleColor {
    std::uint32_t rgb = 0xFFFFFF;
    double opacity = 1.0;
    bool operator==(const GraticuleColor&) const = default;
};

// Everything below is relative to the centre and before the zoom, as the
// painter draws it after scaling about the centre.
struct VectorscopeLine {
    Point from;
    Point to;
};

// A square of side `size` centred at `centre`, turned by `angle` (radians,
// from the Cb axis, as the canvas turns) so one side faces the centre.
struct VectorscopeBox {
    Point centre;
    double angle = 0.0;
    double size = 0.0;
    GraticuleColor color;
    double width = kTargetBoxWidth;
};

struct VectorscopeLabel {
    std::string text;
    // The label's 20-wide box; the text is centred in it.
    Point topLeft;
};

struct VectorscopeGraticuleInput {
    double zoom = 1.0;
    ColorSpace space = ColorSpace::bt709;
    bool coloredBoxes = true;
    bool smpteBoxes = true;
};

struct VectorscopeGraticule {
    double zoom = 1.0;
    // The point of zero chroma (Cb and Cr 128), from which the lines run.
    Point zero;
    // The skin-tone line first, then each target's line to zero chroma.
    std::vector<VectorscopeLine> lines;
    // Each target's box and its 75 % box, in table order, then the I/Q boxes.
    std::vector<VectorscopeBox> boxes;
    // The targets' labels, then the I/Q markers'.
    std::vector<VectorscopeLabel> labels;
};

VectorscopeGraticule vectorscopeGraticule(const VectorscopeGraticuleInput& input);

// Where a point relative to the centre lands on the canvas at a zoom.
constexpr Point vectorscopeCanvasPoint(Point relative, double zoom)
{
    return {kVectorscopeCentre.x + relative.x * zoom, kVectorscopeCentre.y + relative.y * zoom};
}

// Whether a canvas point lies inside a box of the graticule at its zoom,
// within `tolerance` canvas pixels.
bool insideBox(const VectorscopeBox& box, double zoom, Point canvas, double tolerance = 0.0);

} // namespace qrw::geometry
