/*
 * Turns CIE colour data into ready-to-draw geometry for the chromaticity plot. The colour-matching
 * table is reduced to spectral locus chromaticities, and a temperature formula is sampled into a
 * table of Planckian points. The graticule builder maps both, together with the gamut triangles
 * and grid, onto the canvas. When it is given a hover chromaticity, it searches the Planckian
 * samples for the nearest one and adds a dot and a temperature label there. The two loci are
 * shared read-only data, while each graticule is built afresh.
 */
#include "views/geometry/chromaticity_graticule.h"

#include "number_text.h"

#include <cmath>
#include <limits>

namespace qrw::geometry {

// CIE 1931 2-degree standard observer (CIE 15): x-bar, y-bar, z-bar.
const std::array<ColorMatching, kSpectralLocusSize> standardObserver{{
    {380, 0.001368, 0.000039, 0.006450001},
    {385, 0.002236, 0.000064, 0.01054999},
    {390, 0.004243, 0.00012, 0.02005001},
    {395, 0.00765, 0.000217, 0.03621},
    {400, 0.01431, 0.000396, 0.06785001},
    {405, 0.02319, 0.00064, 0.1102},
    {410, 0.04351, 0.00121, 0.2074},
    {415, 0.07763, 0.00218, 0.3713},
    {420, 0.13438, 0.004, 0.6456},
    {425, 0.21477, 0.0073, 1.0390501},
    {430, 0.2839, 0.0116, 1.3856},
    {435, 0.3285, 0.01684, 1.62296},
    {440, 0.34828, 0.023, 1.74706},
    {445, 0.34806, 0.0298, 1.7826},
    {450, 0.3362, 0.038, 1.77211},
    {455, 0.3187, 0.048, 1.7441},
    {460, 0.2908, 0.06, 1.6692},
    {465, 0.2511, 0.0739, 1.5281},
    {470, 0.19536, 0.09098, 1.28764},
    {475, 0.1421, 0.1126, 1.0419},
    {480, 0.09564, 0.13902, 0.8129501},
    {485, 0.05795001, 0.1693, 0.6162},
    {490, 0.03201, 0.20802, 0.46518},
    {495, 0.0147, 0.2586, 0.3533},
    {500, 0.0049, 0.323, 0.272},
    {505, 0.0024, 0.4073, 0.2123},
    {510, 0.0093, 0.503, 0.1582},
    {515, 0.0291, 0.6082, 0.1117},
    {520, 0.06327, 0.71, 0.07824999},
    {525, 0.1096, 0.7932, 0.05725001},
    {530, 0.1655, 0.862, 0.04216},
    {535, 0.2257499, 0.9148501, 0.02984},
    {540, 0.2904, 0.954, 0.0203},
    {545, 0.3597, 0.9803, 0.0134},
    {550, 0.4334499, 0.9949501, 0.008749999},
    {555, 0.5120501, 1.0, 0.005749999},
    {560, 0.5945, 0.995, 0.0039},
    {565, 0.6784, 0.9786, 0.002749999},
    {570, 0.7621, 0.952, 0.0021},
    {575, 0.8425, 0.9154, 0.0018},
    {580, 0.9163, 0.87, 0.001650001},
    {585, 0.9786, 0.8163, 0.0014},
    {590, 1.0263, 0.757, 0.0011},
    {595, 1.0567, 0.6949, 0.001},
    {600, 1.0622, 0.631, 0.0008},
    {605, 1.0456, 0.5668, 0.0006},
    {610, 1.0026, 0.503, 0.00034},
    {615, 0.9384, 0.4412, 0.00024},
    {620, 0.8544499, 0.381, 0.00019},
    {625, 0.7514, 0.321, 0.0001},
    {630, 0.6424, 0.265, 0.00004999999},
    {635, 0.5419, 0.217, 0.00003},
    {640, 0.4479, 0.175, 0.00002},
    {645, 0.3608, 0.1382, 0.00001},
    {650, 0.2835, 0.107, 0.0},
    {655, 0.2187, 0.0816, 0.0},
    {660, 0.1649, 0.061, 0.0},
    {665, 0.1212, 0.04458, 0.0},
    {670, 0.0874, 0.032, 0.0},
    {675, 0.0636, 0.0232, 0.0},
    {680, 0.04677, 0.017, 0.0},
    {685, 0.0329, 0.01192, 0.0},
    {690, 0.0227, 0.00821, 0.0},
    {695, 0.01584, 0.005723, 0.0},
    {700, 0.01135916, 0.004102, 0.0},
    {705, 0.008110916, 0.002929, 0.0},
    {710, 0.005790346, 0.002091, 0.0},
    {715, 0.004109457, 0.001484, 0.0},
    {720, 0.002899327, 0.001047, 0.0},
    {725, 0.00204919, 0.00074, 0.0},
    {730, 0.001439971, 0.00052, 0.0},
    {735, 0.0009999493, 0.0003611, 0.0},
    {740, 0.0006900786, 0.0002492, 0.0},
    {745, 0.0004760213, 0.0001719, 0.0},
    {750, 0.0003323011, 0.00012, 0.0},
    {755, 0.0002348261, 0.0000848, 0.0},
    {760, 0.0001661505, 0.00006, 0.0},
    {765, 0.000117413, 0.0000424, 0.0},
    {770, 0.00008307527, 0.00003, 0.0},
    {775, 0.00005870652, 0.0000212, 0.0},
    {780, 0.00004150994, 0.00001499, 0.0},
}};

// Keep this below standardObserver: dynamic initialisation within one source file runs in order of
// definition, and this reads that table.
const std::array<Chromaticity, kSpectralLocusSize> spectralLocus = [] {
    std::array<Chromaticity, kSpectralLocusSize> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const ColorMatching& m = standardObserver[i];
        // The sum stays above zero even in the red rows where z is 0. At 555 nm it is 1.5178,
        // giving about (0.337, 0.659).
        const double sum = m.x + m.y + m.z;
        out[i] = {m.x / sum, m.y / sum};
    }
    return out;
}();

// Finds x as a cubic in 1/t, then y as a cubic in that x, so x must come first. At 6500 K this
// gives about (0.3135, 0.3237). The temperature is not checked against the valid range.
Chromaticity planckianPoint(double t)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double x = t <= 4000.0 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                                 : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    const double x2 = x * x;
    const double x3 = x2 * x;
    double y = 0.0;
    // The y fit has an extra break at 2222 K, while x changes only at 4000 K; both take 4000 K
    // itself with the lower branch.
    if (t <= 2222.0) {
        y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    } else if (t <= 4000.0) {
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    } else {
        y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
    }
    return {x, y};
}

const std::array<LocusEntry, kPlanckianLocusSize>& planckianLocus()
{
    // Built once, on the first call; the returned reference stays valid afterwards, so callers may
    // index it repeatedly.
    static const std::array<LocusEntry, kPlanckianLocusSize> table = [] {
        struct Range {
            double first, last;
            int count;
        };
        // The counts must add up to kPlanckianLocusSize (25 + 75 + 25 = 125), because the fill
        // below does not check the array's bounds.
        constexpr Range ranges[] = {{1668.0, 2500.0, 25}, {2501.0, 8000.0, 75}, {8001.0, 25000.0, 25}};
        std::array<LocusEntry, kPlanckianLocusSize> out{};
        std::size_t i = 0;
        for (const Range& r : ranges) {
            for (int k = 0; k < r.count; ++k) {
                // Dividing by count - 1 makes the last sample land on r.last, so a range needs at
                // least two samples. The first range steps by 832 / 24, about 34.7 K.
                const double t = r.first + (r.last - r.first) * k / (r.count - 1);
                out[i++] = {t, planckianPoint(t)};
            }
        }
        return out;
    }();
    return table;
}

std::optional<std::size_t> nearestLocusPoint(Chromaticity point, std::span<const Chromaticity> points)
{
    std::optional<std::size_t> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = std::hypot(points[i].x - point.x, points[i].y - point.y);
        // The strict comparison keeps the earlier index on a tie, and the test on best accepts the
        // first entry whatever its distance.
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

std::string temperatureText(double kelvin)
{
    // Adding 0.5 before floor sends halves up: 6364.5 becomes 6365.
    return qrw::fixedText(std::floor(kelvin + 0.5), 0) + "K";
}

namespace {

constexpr std::uint32_t white = 0xFFFFFF;
constexpr int kGridSteps = 18; // 0.05 apart
constexpr int kLabelSteps = 9; // 0.1 apart
// Lifts the y-axis labels, which are placed by their top-left corner, so that they straddle their
// grid line instead of hanging below it.
constexpr double kLabelRise = 5.0;

// Corners are mapped to the canvas here; the closed flag stands for the edge from blue back to
// red.
ChromaticityPolyline triangle(const Primaries& p, GraticuleColor color)
{
    return {{chromaticityCanvasPoint(p.red), chromaticityCanvasPoint(p.green), chromaticityCanvasPoint(p.blue)},
            true,
            color};
}

} // namespace

// The order of insertion matters: D65 must be the first dot, since kWhitePointDot is index 0, and
// the polylines carry no names to tell them apart.
ChromaticityGraticule chromaticityGraticule(std::optional<Chromaticity> hover)
{
    ChromaticityGraticule g;
    const double left = kChromaticityPlotLeft;
    const double top = kSquareImageOffset;
    const double bottom = kChromaticityPlotBottom;
    const double right = kSquareImageOffset + kSquareScopeSize;
    g.lines.push_back({{left, top}, {left, bottom}, {white, 1.0}});
    g.lines.push_back({{left, bottom}, {right, bottom}, {white, 1.0}});
    // Both ends are included, giving 19 lines in each direction, 256 / 18 or about 14.2 px apart.
    for (int i = 0; i <= kGridSteps; ++i) {
        const double w = i * kSquareScopeSize / static_cast<double>(kGridSteps);
        // Even steps are the multiples of 0.1 and get the stronger value. Horizontal lines are
        // counted from the top, so this matches the labels only while kGridSteps is even.
        const GraticuleColor color{white, i % 2 == 0 ? 0.5 : 0.2};
        // Grid lines run across the whole 276 px canvas, past the plot's edges, unlike the axes.
        g.lines.push_back({{0.0, top + w}, {kSquareCanvasSize, top + w}, color, 0.25});
        g.lines.push_back({{left + w, 0.0}, {left + w, kSquareCanvasSize}, color, 0.25});
    }
    for (int i = 0; i <= kLabelSteps; ++i) {
        // The text assumes that each label step is 0.1, so kLabelSteps must stay at the span of
        // 0.9 divided by 0.1. For i = 3 the step is 85.3 px, which puts the x label at 95.3.
        const std::string text = qrw::fixedText(i / 10.0, 2);
        const double step = i * kSquareScopeSize / static_cast<double>(kLabelSteps);
        g.axisLabels.push_back({text, {2.0, bottom - step - kLabelRise}});
        g.axisLabels.push_back({text, {left + step, bottom}});
    }
    // The BT.601 and BT.709 triangles share their red and blue corners; their greens differ by
    // 0.01 in x, about 2.8 px.
    g.polylines.push_back(triangle(bt601Primaries, {kChromaticityDotColor, 0.5}));
    g.polylines.push_back(triangle(bt709Primaries, {white, 0.5}));
    g.polylines.push_back(triangle(bt2020Primaries, {0x2196F3, 0.7}));
    // Left open, so no edge joins the red end back to the violet end.
    ChromaticityPolyline spectral{{}, false, {white, 0.7}};
    for (const Chromaticity& c : spectralLocus) {
        spectral.points.push_back(chromaticityCanvasPoint(c));
    }
    g.polylines.push_back(std::move(spectral));
    ChromaticityPolyline planck{{}, false, {white, 0.7}};
    // Holds the points in table order, so an index found in it also selects the matching
    // temperature in planckianLocus().
    std::vector<Chromaticity> locus;
    for (const LocusEntry& e : planckianLocus()) {
        planck.points.push_back(chromaticityCanvasPoint(e.point));
        locus.push_back(e.point);
    }
    g.polylines.push_back(std::move(planck));
    g.dots.push_back(chromaticityCanvasPoint(d65));
    if (hover) {
        // Distance is measured in chromaticity units; both axes share one scale, so the nearest
        // point is also the nearest on the canvas.
        if (const auto i = nearestLocusPoint(*hover, locus)) {
            const LocusEntry& e = planckianLocus()[*i];
            const Point at = chromaticityCanvasPoint(e.point);
            g.dots.push_back(at);
            // The label's left edge lines up with the dot, and its top is 20 px above it. Without
            // a hover, readout stays empty.
            g.readout = ChromaticityLabel{temperatureText(e.kelvin), {at.x, at.y - kTemperatureReadoutRise}};
        }
    }
    return g;
}

} // namespace qrw::geometry
