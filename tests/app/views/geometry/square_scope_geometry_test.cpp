#include "views/geometry/chromaticity_graticule.h"
#include "views/geometry/diamond_graticule.h"
#include "views/geometry/vectorscope_graticule_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace qrw::geometry {
namespace {

// A colour's point is the middle of the pixel its rounded Cb and Cr codes
// are counted in: red's Cr 240 in row 15, Cb 102.34 in column 102.
TEST(VectorscopePoint, knownColoursLandOnThePublishedPoints)
{
    struct Case {
        const char* name;
        Rgb color;
        ColorSpace space;
        Point expected;
    };
    const Case cases[] = {
        {"red BT.709", {1, 0, 0}, ColorSpace::bt709, {102.84, 15.50}},
        {"blue BT.709", {0, 0, 1}, ColorSpace::bt709, {240.50, 137.77}},
        {"red BT.601", {1, 0, 0}, ColorSpace::bt601, {90.70, 15.50}},
        // 0.75 x 255 = 191.25 is taken as 191.
        {"75 % red BT.709", {0.75, 0, 0}, ColorSpace::bt709, {109.28, 43.61}},
        // Zero chroma (128, 128): column 128, row 127.
        {"black", {0, 0, 0}, ColorSpace::bt2020, {128.5, 127.5}},
    };
    for (const Case& c : cases) {
        const Point p = rgbToVectorscopePoint(c.color, c.space);
        EXPECT_NEAR(p.x, c.expected.x, 0.005) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 0.005) << c.name;
    }
}

// The graticule's point and the kernels' bin follow one rule: every pair of
// codes lands in the middle of the bin it is counted in, and each of the 256
// Cr codes has a row of its own (0 in row 255, 255 in row 0).
TEST(VectorscopePoint, everyCodeLandsInTheMiddleOfItsOwnBin)
{
    for (int cr = 0; cr <= 255; ++cr) {
        const int row = vectorscopeRow(cr);
        EXPECT_EQ(row, 255 - cr);
        for (const int cb : {0, 17, 128, 255}) {
            const Point p = vectorscopePointOfCodes(cb, cr);
            EXPECT_EQ(p.x, cb + 0.5) << cb << ", " << cr;
            EXPECT_EQ(p.y, row + 0.5) << cb << ", " << cr;
        }
    }
}

TEST(VectorscopePoint, channelsAreRoundedToEightBitsFirst)
{
    // 0.5 x 255 = 127.5 rounds to 128; 0.498 x 255 = 126.99 to 127.
    const Point half = rgbToVectorscopePoint({0.5, 0, 0}, ColorSpace::bt709);
    const Point at128 = rgbToVectorscopePoint({128 / 255.0, 0, 0}, ColorSpace::bt709);
    EXPECT_DOUBLE_EQ(half.x, at128.x);
    EXPECT_DOUBLE_EQ(half.y, at128.y);
    const Point below = rgbToVectorscopePoint({0.498, 0, 0}, ColorSpace::bt709);
    EXPECT_DOUBLE_EQ(below.x, rgbToVectorscopePoint({127 / 255.0, 0, 0}, ColorSpace::bt709).x);
}

TEST(VectorscopePoint, agreesWithTheKernelsPointForEightBitColours)
{
    // The graticule's published weights against the point the kernel tests
    // check the traces against, over a lattice of 8-bit colours.
    for (ColorSpace space : {ColorSpace::bt601, ColorSpace::bt709, ColorSpace::bt2020}) {
        double worst = 0.0;
        for (int r = 0; r <= 255; r += 15) {
            for (int g = 0; g <= 255; g += 15) {
                for (int b = 0; b <= 255; b += 15) {
                    const Point published = rgbToVectorscopePoint({r / 255.0, g / 255.0, b / 255.0}, space);
                    const Point kernel = vectorscopePoint(r, g, b, space);
                    worst = std::max({worst, std::fabs(published.x - kernel.x), std::fabs(published.y - kernel.y)});
                }
            }
        }
        EXPECT_LT(worst, 0.01) << "colour space " << int(space);
    }
}

TEST(VectorscopeImage, sideAndCornerFollowTheZoomAboutTheCentre)
{
    struct Case {
        double zoom;
        double from, to;
    };
    const Case cases[] = {{0.5, 74, 202}, {1.0, 10, 266}, {2.0, -118, 394}, {5.0, -502, 778}};
    for (const Case& c : cases) {
        const SquareRect r = vectorscopeImageRect(c.zoom);
        EXPECT_DOUBLE_EQ(r.left, c.from) << c.zoom;
        EXPECT_DOUBLE_EQ(r.top, c.from) << c.zoom;
        EXPECT_DOUBLE_EQ(r.left + r.side, c.to) << c.zoom;
    }
}

TEST(VectorscopeImage, storedScalesOutsideTheSliderStayBounded)
{
    struct Case {
        double stored;
        double applied;
    };
    const Case cases[] = {{7.5, 7.5}, {1e300, kMaxVectorscopeZoom},   {0.0, 0.0}, {-2.0, 0.0},
                          {NAN, 1.0}, {INFINITY, kMaxVectorscopeZoom}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(boundedVectorscopeZoom(c.stored), c.applied) << c.stored;
        const SquareRect r = vectorscopeImageRect(c.stored);
        EXPECT_TRUE(std::isfinite(r.left) && std::isfinite(r.side)) << c.stored;
        EXPECT_DOUBLE_EQ(r.left + r.side / 2, kVectorscopeCentre.x) << c.stored;
        EXPECT_DOUBLE_EQ(vectorscopeGraticule({c.stored}).zoom, c.applied) << c.stored;
    }
}

TEST(VectorscopeGraticule, targetsSitOnTheirColoursWithThe75PercentBoxOnTheSameRay)
{
    const VectorscopeGraticule g = vectorscopeGraticule({1.0, ColorSpace::bt709, true, false});
    ASSERT_EQ(g.lines.size(), 1 + kVectorscopeTargets.size());
    ASSERT_EQ(g.boxes.size(), 2 * kVectorscopeTargets.size());
    // The lines run from zero chroma, the middle of the bin of (128, 128).
    EXPECT_EQ(g.zero.x, 0.5);
    EXPECT_EQ(g.zero.y, -0.5);
    // The skin-tone line runs 128 px towards the upper left.
    EXPECT_EQ(g.lines[0].from, g.zero);
    EXPECT_NEAR(std::hypot(g.lines[0].to.x - g.zero.x, g.lines[0].to.y - g.zero.y), 128.0, 1e-9);
    EXPECT_LT(g.lines[0].to.y, 0);
    EXPECT_LT(g.lines[0].to.x, 0);
    for (std::size_t i = 0; i < kVectorscopeTargets.size(); ++i) {
        const VectorscopeMark& t = kVectorscopeTargets[i];
        SCOPED_TRACE(std::string(t.label));
        const Point p = rgbToVectorscopePoint(rgbOfHex(t.rgb), ColorSpace::bt709);
        const VectorscopeBox& full = g.boxes[2 * i];
        const VectorscopeBox& dim = g.boxes[2 * i + 1];
        EXPECT_NEAR(full.centre.x, p.x - 128, 1e-9);
        EXPECT_NEAR(full.centre.y, p.y - 128, 1e-9);
        EXPECT_EQ(full.size, 10);
        EXPECT_EQ(full.color, (GraticuleColor{t.rgb, 0.7}));
        EXPECT_EQ(dim.size, 5);
        EXPECT_EQ(dim.color, (GraticuleColor{t.rgb, 0.5}));
        EXPECT_DOUBLE_EQ(dim.angle, full.angle);
        const Point p75 = rgbToVectorscopePoint(
            {rgbOfHex(t.rgb).r * 0.75, rgbOfHex(t.rgb).g * 0.75, rgbOfHex(t.rgb).b * 0.75}, ColorSpace::bt709);
        EXPECT_NEAR(dim.centre.x, p75.x - 128, 1e-6);
        EXPECT_NEAR(dim.centre.y, p75.y - 128, 1e-6);
        // The line runs from the target to zero chroma.
        EXPECT_NEAR(g.lines[i + 1].from.x, full.centre.x, 1e-9);
        EXPECT_EQ(g.lines[i + 1].to, g.zero);
        EXPECT_EQ(g.labels[i].text, std::string(t.label));
        EXPECT_NEAR(g.labels[i].topLeft.x, full.centre.x + t.labelOffset.x, 1e-9);
        EXPECT_NEAR(g.labels[i].topLeft.y, full.centre.y + t.labelOffset.y, 1e-9);
    }
    EXPECT_EQ(g.labels.size(), kVectorscopeTargets.size()) << "I/Q labels without the SMPTE boxes";
}

// The skin-tone line runs along the I axis of the colour space shown: from
// zero chroma through the +I marker, at the marker's angle from +Cb in the
// Cb/Cr plane (not the 123 degrees that I makes with U in composite video).
TEST(VectorscopeGraticule, skinToneLineRunsThroughThePlusIMarker)
{
    struct Case {
        ColorSpace space;
        double degrees;
    };
    const Case cases[] = {{ColorSpace::bt601, 132.2}, {ColorSpace::bt709, 130.2}, {ColorSpace::bt2020, 131.9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.space));
        const VectorscopeGraticule g = vectorscopeGraticule({1.0, c.space, true, true});
        const VectorscopeBox& plusI = g.boxes[2 * kVectorscopeTargets.size() + kPlusIMarker];
        const VectorscopeLine& skin = g.lines[0];
        const double dx = skin.to.x - skin.from.x, dy = skin.to.y - skin.from.y;
        // The marker's distance from the line, and the line's angle with Cr upwards.
        const double off =
            std::fabs(dx * (plusI.centre.y - skin.from.y) - dy * (plusI.centre.x - skin.from.x)) / std::hypot(dx, dy);
        EXPECT_LT(off, 1e-9);
        EXPECT_NEAR(std::atan2(-dy, dx) * 180.0 / std::numbers::pi, c.degrees, 0.05);
        EXPECT_NEAR(std::atan2(-(plusI.centre.y - g.zero.y), plusI.centre.x - g.zero.x) * 180.0 / std::numbers::pi,
                    c.degrees, 0.05);
    }
}

TEST(VectorscopeGraticule, boxColoursAndTheIqMarkersFollowTheSwitches)
{
    struct Case {
        bool colored, smpte;
        std::size_t boxes, labels;
    };
    const Case cases[] = {{true, true, 15, 9}, {false, true, 15, 9}, {true, false, 12, 6}, {false, false, 12, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colored " << c.colored << " smpte " << c.smpte);
        const VectorscopeGraticule g = vectorscopeGraticule({1.0, ColorSpace::bt601, c.colored, c.smpte});
        ASSERT_EQ(g.boxes.size(), c.boxes);
        ASSERT_EQ(g.labels.size(), c.labels);
        for (std::size_t i = 0; i < g.boxes.size(); ++i) {
            const bool target = i < 12;
            const bool dim = target && i % 2 == 1;
            const std::uint32_t own = target ? kVectorscopeTargets[i / 2].rgb : kIqMarkers[i - 12].rgb;
            EXPECT_EQ(g.boxes[i].color, (GraticuleColor{c.colored ? own : 0xFFFFFFu, dim ? 0.5 : 0.7})) << i;
            EXPECT_EQ(g.boxes[i].width, target ? 1.0 : 0.75) << i;
        }
        if (c.smpte) {
            EXPECT_EQ(g.labels[6].text, "+Q");
            EXPECT_EQ(g.labels[8].text, "-I");
        }
    }
}

TEST(VectorscopeGraticule, targetsMoveWithTheColourSpace)
{
    const VectorscopeGraticule hd = vectorscopeGraticule({1.0, ColorSpace::bt709});
    const VectorscopeGraticule uhd = vectorscopeGraticule({1.0, ColorSpace::bt2020});
    // Red: Cr is the same, Cb differs.
    EXPECT_NEAR(hd.boxes[0].centre.y, uhd.boxes[0].centre.y, 1e-9);
    EXPECT_GT(std::fabs(hd.boxes[0].centre.x - uhd.boxes[0].centre.x), 5.0);
}

TEST(VectorscopeGraticule, boxesContainTheirTargetsAtEveryZoom)
{
    for (double zoom : {0.5, 1.0, 2.0}) {
        const VectorscopeGraticule g = vectorscopeGraticule({zoom, ColorSpace::bt709});
        const VectorscopeBox& red = g.boxes[0];
        const Point centre = vectorscopeCanvasPoint(red.centre, zoom);
        EXPECT_TRUE(insideBox(red, zoom, centre)) << zoom;
        // The box's edge lies 5 x zoom canvas px from its centre; the tolerance is in canvas px.
        const auto along = [&](double distance) {
            return Point{centre.x + distance * std::cos(red.angle), centre.y + distance * std::sin(red.angle)};
        };
        EXPECT_TRUE(insideBox(red, zoom, along(5.0 * zoom), 1e-9)) << zoom;
        EXPECT_FALSE(insideBox(red, zoom, along(5.0 * zoom + 1.5), 1.0)) << zoom;
        EXPECT_TRUE(insideBox(red, zoom, along(5.0 * zoom + 1.5), 2.0)) << zoom;
    }
    // At zoom 2 the skin-tone line reaches 256 px from zero chroma on the canvas.
    const VectorscopeGraticule g = vectorscopeGraticule({2.0});
    const Point end = vectorscopeCanvasPoint(g.lines[0].to, g.zoom);
    const Point zero = vectorscopeCanvasPoint(g.zero, g.zoom);
    EXPECT_NEAR(std::hypot(end.x - zero.x, end.y - zero.y), 256.0, 1e-9);
}

// The chromaticities of the CIE 1931 2-degree observer as the CIE publishes
// them (four places), from both ends of the locus and around its green peak.
TEST(SpectralLocus, wavelengthsLieOnThePublishedChromaticities)
{
    struct Case {
        int nanometres;
        double x, y;
    };
    const Case cases[] = {{380, 0.1741, 0.0050}, {460, 0.1440, 0.0297}, {520, 0.0743, 0.8338}, {540, 0.2296, 0.7543},
                          {600, 0.6270, 0.3725}, {700, 0.7347, 0.2653}, {780, 0.7347, 0.2653}};
    for (const Case& c : cases) {
        const std::size_t i = static_cast<std::size_t>(c.nanometres - 380) / 5;
        ASSERT_EQ(standardObserver[i].nanometres, c.nanometres);
        EXPECT_NEAR(spectralLocus[i].x, c.x, 0.00005) << c.nanometres << " nm";
        EXPECT_NEAR(spectralLocus[i].y, c.y, 0.00005) << c.nanometres << " nm";
    }
    // Every 5 nm from end to end, with no gap.
    for (std::size_t i = 0; i < kSpectralLocusSize; ++i) {
        EXPECT_EQ(standardObserver[i].nanometres, 380 + 5 * static_cast<int>(i));
    }
}

TEST(PlanckianLocus, telltaleRowsOfTheTable)
{
    struct Case {
        std::size_t index;
        double kelvin, x, y;
    };
    const Case cases[] = {
        {0, 1668, 0.5645270, 0.4029311},  {24, 2500, 0.4764589, 0.4137156},  {25, 2501, 0.4763689, 0.4137038},
        {99, 8000, 0.2952319, 0.3048058}, {100, 8001, 0.2952225, 0.3047955}, {124, 25000, 0.2524730, 0.2522548},
    };
    const auto& table = planckianLocus();
    ASSERT_EQ(table.size(), 125u);
    for (const Case& c : cases) {
        EXPECT_NEAR(table[c.index].kelvin, c.kelvin, 1e-9) << c.index;
        EXPECT_NEAR(table[c.index].point.x, c.x, 5e-8) << c.kelvin;
        EXPECT_NEAR(table[c.index].point.y, c.y, 5e-8) << c.kelvin;
    }
    for (std::size_t i = 1; i < table.size(); ++i) {
        ASSERT_GT(table[i].kelvin, table[i - 1].kelvin) << i;
    }
    EXPECT_NEAR(table[25 + 37].kelvin, 5250.5, 1e-9);
    EXPECT_NEAR(table[112].kelvin, 16500.5, 1e-9);
}

TEST(PlanckianLocus, nearestEntryAndItsReadOut)
{
    std::vector<Chromaticity> points;
    for (const LocusEntry& e : planckianLocus()) {
        points.push_back(e.point);
    }
    struct Case {
        const char* name;
        Chromaticity at;
        double kelvin;
        const char* text;
    };
    const Case cases[] = {
        {"D65", d65, 6365.16, "6365K"},
        {"on 5250.5 K", planckianPoint(5250.5), 5250.5, "5251K"},
        {"on 16500.5 K", planckianPoint(16500.5), 16500.5, "16501K"},
        {"far right, outside the plot", {1.2, 0.4}, 1668, "1668K"},
        {"far left and low, outside the plot", {-0.5, -0.5}, 25000, "25000K"},
    };
    for (const Case& c : cases) {
        const auto i = nearestLocusPoint(c.at, points);
        ASSERT_TRUE(i) << c.name;
        EXPECT_NEAR(planckianLocus()[*i].kelvin, c.kelvin, 0.01) << c.name;
        EXPECT_EQ(temperatureText(planckianLocus()[*i].kelvin), c.text) << c.name;
    }
    EXPECT_FALSE(nearestLocusPoint(d65, {}));
    // On a tie the first entry wins.
    const std::vector<Chromaticity> twins = {{0.25, 0.5}, {0.75, 0.5}};
    EXPECT_EQ(nearestLocusPoint({0.5, 0.5}, twins), 0u);
    EXPECT_EQ(temperatureText(4999.4999), "4999K");
}

TEST(ChromaticityPlot, hoverMappingSitsBelowThePlottedPoint)
{
    // The plot's pixel of a chromaticity reads back 0.0055 lower in y: 0.9 x 20 / 256 short of
    // 1 - 10 / 284.44.
    const Point at = chromaticityCanvasPoint(d65);
    const Chromaticity read = chromaticityHoverPoint(at.x, at.y);
    EXPECT_NEAR(read.x, d65.x, 1e-12);
    EXPECT_NEAR(read.y, d65.y - 0.00546875, 1e-12);
    EXPECT_NEAR(chromaticityCanvasPoint({0.9, 0.9}).x, 266.0, 1e-9);
    EXPECT_NEAR(chromaticityCanvasPoint({0.9, 0.9}).y, 10.0, 1e-9);
}

TEST(ChromaticityPlot, graticuleHoldsItsPartsAndTheHoverReadOut)
{
    const ChromaticityGraticule plain = chromaticityGraticule(std::nullopt);
    EXPECT_EQ(plain.lines.size(), 2u + 2u * 19u);
    EXPECT_EQ(plain.axisLabels.size(), 20u);
    EXPECT_EQ(plain.axisLabels.front().text, "0.00");
    EXPECT_EQ(plain.axisLabels.back().text, "0.90");
    ASSERT_EQ(plain.polylines.size(), 5u);
    EXPECT_TRUE(plain.polylines[1].closed);
    EXPECT_FALSE(plain.polylines[3].closed);
    EXPECT_EQ(plain.polylines[3].points.size(), kSpectralLocusSize);
    EXPECT_EQ(plain.polylines[4].points.size(), 125u);
    // The BT.709 triangle's corners are its primaries.
    EXPECT_NEAR(plain.polylines[1].points[0].x, 10 + 0.64 * 256 / 0.9, 1e-9);
    EXPECT_NEAR(plain.polylines[1].points[0].y, 266 - 0.33 * 256 / 0.9, 1e-9);
    ASSERT_EQ(plain.dots.size(), 1u);
    EXPECT_FALSE(plain.readout);

    const ChromaticityGraticule hovered = chromaticityGraticule(d65);
    ASSERT_EQ(hovered.dots.size(), 2u);
    ASSERT_TRUE(hovered.readout);
    EXPECT_EQ(hovered.readout->text, "6365K");
    EXPECT_DOUBLE_EQ(hovered.readout->topLeft.x, hovered.dots[1].x);
    EXPECT_DOUBLE_EQ(hovered.readout->topLeft.y, hovered.dots[1].y - 20);
}

TEST(DiamondGraticule, outlinesBothDiamondsWithLabelsUnderTheCorners)
{
    const DiamondGraticule g = diamondGraticule(kDiamondGraticuleItems);
    ASSERT_EQ(g.lines.size(), 9u);
    EXPECT_EQ(g.lines[0].from.x, 128);
    EXPECT_EQ(g.lines[0].to.y, 256);
    // The blue corner joins the centre and the top centre.
    EXPECT_EQ(g.lines[3].from.x, 255);
    EXPECT_EQ(g.lines[3].to.y, 128);
    EXPECT_EQ(g.lines[4].to.y, 0);
    // The red corner joins the bottom centre.
    EXPECT_EQ(g.lines[8].to.y, 256);
    ASSERT_EQ(g.labels.size(), 4u);
    // The left labels reach 5 px past the canvas's left edge.
    EXPECT_EQ(g.labels[0].topLeft.x, -5);
    EXPECT_EQ(g.labels[0].topLeft.y, 69);
    EXPECT_EQ(g.labels[3].text, "R");
}

} // namespace
} // namespace qrw::geometry
