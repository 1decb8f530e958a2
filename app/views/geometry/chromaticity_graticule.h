#pragma once

// The CIE 1931 chromaticity plot as geometry: where a chromaticity lies on the
// 276 x 276 canvas, the spectral and Planckian loci, the pointer's read-out of
// the nearest colour temperature, and the graticule's lines, polylines, dots
// and labels. Pure: the painter draws what this returns.

#include "views/geometry/scope_geometry.h"
#include "views/geometry/vectorscope_graticule_geometry.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qrw::geometry {

// The plot spans x and y from 0 to chromaticitySpan over the image's square
// (10, 10) to (266, 266); y grows upwards.
inline constexpr double kChromaticityPlotLeft = kSquareImageOffset;
inline constexpr double kChromaticityPlotBottom = kSquareImageOffset + kSquareScopeSize;
inline constexpr double kChromaticityScale = kSquareScopeSize / kChromaticitySpan;

constexpr Point chromaticityCanvasPoint(Chromaticity c)
{
    return {kChromaticityPlotLeft + kChromaticityScale * c.x, kChromaticityPlotBottom - kChromaticityScale * c.y};
}

// The chromaticity a pointer at canvas (px, py) reads. The y term is not the
// plot's inverse: the read point lies 0.0055 below the plotted one.
inline constexpr double chromaticityHoverStep = 0.003515625; // 0.9 / 256
constexpr Chromaticity chromaticityHoverPoint(double px, double py)
{
    return {(px - kChromaticityPlotLeft) * chromaticityHoverStep, 1.0 - (py + 20.0) * chromaticityHoverStep};
}

// The colour-matching functions of one wavelength.
struct ColorMatching {
    int nanometres = 0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// 380 nm to 780 nm in steps of 5 nm.
inline constexpr std::size_t kSpectralLocusSize = 81;
extern const std::array<ColorMatching, kSpectralLocusSize> standardObserver;
// The chromaticity of each wavelength of standardObserver, from the violet end to the red end.
extern const std::array<Chromaticity, kSpectralLocusSize> spectralLocus;

struct LocusEntry {
    double kelvin = 0.0;
    Chromaticity point;
};

inline constexpr std::size_t kPlanckianLocusSize = 125;
// In increasing temperature: 25 from 1668 K to 2500 K, 75 from 2501 K to
// 8000 K, 25 from 8001 K to 25000 K, each range evenly spaced, ends included.
const std::array<LocusEntry, kPlanckianLocusSize>& planckianLocus();

// The cubic spline approximation of the Planckian locus (Kim et al., 2002),
// valid from 1667 K to 25000 K.
Chromaticity planckianPoint(double kelvin);

// The index of the entry nearest to `point`, the first on a tie; none for an empty list.
std::optional<std::size_t> nearestLocusPoint(Chromaticity point, std::span<const Chromaticity> points);

// "6365K": the temperature rounded to a whole number, halves up.
std::string temperatureText(double kelvin);

struct ChromaticityLine {
    Point from;
    Point to;
    GraticuleColor color;
    double width = 0.5;
};

// An open or closed run of canvas points.
struct ChromaticityPolyline {
    std::vector<Point> points;
    bool closed = false;
    GraticuleColor color;
    double width = 0.5;
};

struct ChromaticityLabel {
    std::string text;
    Point topLeft;
};

inline constexpr double kChromaticityDotRadius = 1.0;
inline constexpr std::uint32_t kChromaticityDotColor = 0xF44336;
// D65 is marked by a ring, so the neutral trace on it stays in sight: its
// inside is clear for two canvas px around the point.
inline constexpr std::size_t kWhitePointDot = 0;
inline constexpr double kWhitePointRingRadius = 3.0;
inline constexpr double kWhitePointRingWidth = 1.0;
inline constexpr double kChromaticityAxisLabelWidth = 20.0;
inline constexpr double kTemperatureReadoutWidth = 50.0;
// The read-out stands this far above its dot.
inline constexpr double kTemperatureReadoutRise = 20.0;

struct ChromaticityGraticule {
    // The two axes, then the grid.
    std::vector<ChromaticityLine> lines;
    std::vector<ChromaticityLabel> axisLabels;
    // The BT.601, BT.709 and BT.2020 triangles, the spectral locus, the Planckian locus.
    std::vector<ChromaticityPolyline> polylines;
    // D65 (a ring), then the hovered locus point.
    std::vector<Point> dots;
    std::optional<ChromaticityLabel> readout;
};

ChromaticityGraticule chromaticityGraticule(std::optional<Chromaticity> hover);

} // namespace qrw::geometry
