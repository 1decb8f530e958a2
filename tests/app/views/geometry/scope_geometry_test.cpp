/*
 * Checks the numbers that the video scopes draw with: colour weights and matrices, the column or
 * row a sample falls in, and the position and value of graticule lines. Table-driven tests feed
 * each case to the geometry functions and print the case's inputs on a mismatch; the others probe
 * single points. No state is shared, so the tests can run in any order. Image rows count from 0 at
 * the top, and a graticule line's canvas position adds a 10 px margin and half a pixel: row 20 is
 * drawn at 30.5.
 */
#include "views/geometry/scope_geometry.h"

#include <gtest/gtest.h>

namespace qrw::geometry {
namespace {

TEST(ScopeGeometry, chromaWeightsAreTheStandardsScaledToStudioRange)
{
    // The vectorscope graticule's published table (Cb and Cr weights times 224 / 255).
    struct Case {
        ColorSpace space;
        ChromaWeights expected;
    };
    // Each Cb or Cr triple sums to zero within rounding, so that greys have no chroma. The
    // repeated 0.43922 is 0.5 x 224 / 255.
    const Case cases[] = {
        {ColorSpace::bt601, {-0.14822, -0.29099, 0.43922, 0.43922, -0.36779, -0.07143}},
        {ColorSpace::bt709, {-0.10064, -0.33857, 0.43922, 0.43922, -0.39894, -0.04027}},
        {ColorSpace::bt2020, {-0.12266, -0.31656, 0.43922, 0.43922, -0.40389, -0.03533}},
    };
    for (const Case& c : cases) {
        const ChromaWeights w = chromaWeights(c.space);
        const double got[] = {w.cbR, w.cbG, w.cbB, w.crR, w.crG, w.crB};
        const double want[] = {c.expected.cbR, c.expected.cbG, c.expected.cbB,
                               c.expected.crR, c.expected.crG, c.expected.crB};
        for (int i = 0; i < 6; ++i) {
            // The table has five decimals, so a correct weight can be off by up to 0.000005; the
            // tolerance is just above that.
            EXPECT_NEAR(got[i], want[i], 0.000006) << "space " << int(c.space) << " weight " << i;
        }
    }
}

TEST(ScopeGeometry, primariesAndWhiteAreTheStandardValues)
{
    struct Case {
        ColorSpace space;
        // Red x and y, then green, then blue, the order in which got is filled below.
        double values[6];
    };
    // BT.601 and BT.709 differ only in green's x, 0.29 against 0.30.
    const Case cases[] = {
        {ColorSpace::bt601, {0.64, 0.33, 0.29, 0.60, 0.15, 0.06}},
        {ColorSpace::bt709, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06}},
        {ColorSpace::bt2020, {0.708, 0.292, 0.170, 0.797, 0.131, 0.046}},
    };
    for (const Case& c : cases) {
        const Primaries p = primaries(c.space);
        const double got[] = {p.red.x, p.red.y, p.green.x, p.green.y, p.blue.x, p.blue.y};
        for (int i = 0; i < 6; ++i) {
            EXPECT_DOUBLE_EQ(got[i], c.values[i]) << "space " << int(c.space) << " value " << i;
        }
    }
    EXPECT_DOUBLE_EQ(d65.x, 0.3127);
    EXPECT_DOUBLE_EQ(d65.y, 0.3290);
}

TEST(ScopeGeometry, rgbToXyzMapsWhiteToD65AndHasTheBt709LuminanceRow)
{
    for (ColorSpace space : {ColorSpace::bt601, ColorSpace::bt709, ColorSpace::bt2020}) {
        const Matrix3 m = rgbToXyz(space);
        // A row's sum is the matrix applied to R = G = B = 1, so x, y and z are the XYZ of white.
        // Dividing by their total gives its chromaticity, which must be D65 in each colour space.
        const double x = m.m[0][0] + m.m[0][1] + m.m[0][2];
        const double y = m.m[1][0] + m.m[1][1] + m.m[1][2];
        const double z = m.m[2][0] + m.m[2][1] + m.m[2][2];
        EXPECT_NEAR(y, 1.0, 1e-12);
        EXPECT_NEAR(x / (x + y + z), d65.x, 1e-12);
        EXPECT_NEAR(y / (x + y + z), d65.y, 1e-12);
    }
    // The luminance row of BT.709 is its luma weights.
    const Matrix3 m = rgbToXyz(ColorSpace::bt709);
    // The weights are quoted to four places, hence a tolerance of half a unit in the fourth.
    EXPECT_NEAR(m.m[1][0], 0.2126, 5e-5);
    EXPECT_NEAR(m.m[1][1], 0.7152, 5e-5);
    EXPECT_NEAR(m.m[1][2], 0.0722, 5e-5);
}

TEST(ScopeGeometry, waveformColumnsAndParadeThirds)
{
    struct Case {
        int k;
        std::uint32_t x, w;
        int column;
    };
    // Thirds of 192 columns from 1, 194 and 387: the first and last frame
    // columns land on each third's first and last column.
    const Case cases[] = {
        {0, 0, 1920, 1},   {0, 1919, 1920, 192}, {1, 0, 1920, 194}, {1, 1919, 1920, 385},
        {2, 0, 1920, 387}, {2, 1919, 1920, 578}, {1, 2, 3, 321},    {0, 299, 300, 192},
    };
    // The case {1, 2, 3} shows rounding down twice: 2 x 580 / 3 gives waveform column 386, 386 x
    // 192 / 580 gives 127, and 194 + 127 = 321. Scaling straight to the third would give 128 and
    // so 322. With so narrow a frame the last column doesn't reach the third's end.
    for (const Case& c : cases) {
        EXPECT_EQ(paradeColumn(c.k, c.x, c.w), c.column) << c.k << " " << c.x << " " << c.w;
    }
    // Every column of a third gathers three or four waveform columns, in order.
    int gathered[kParadeThirdWidth] = {};
    for (int o = 0; o < kWaveformWidth; ++o) {
        // Being an ASSERT, this stops the test before a falling or negative column is used as an
        // index below.
        ASSERT_GE(paradeThirdColumn(o), o == 0 ? 0 : paradeThirdColumn(o - 1));
        ++gathered[paradeThirdColumn(o)];
    }
    // 580 columns over 192 are three each with four left over, so four of the columns gather four.
    for (int q = 0; q < kParadeThirdWidth; ++q) {
        EXPECT_TRUE(gathered[q] == 3 || gathered[q] == 4) << "column " << q << " gathers " << gathered[q];
    }
    EXPECT_EQ(waveformColumn(1919, 1920), 579);
    EXPECT_EQ(waveformColumn(0, 7), 0);
    // Columns 193 and 386 are the gaps between thirds that end at 192 and 385 and begin at 194 and
    // 387. The offset adds 0.5 for the middle of the pixel.
    EXPECT_EQ(paradeSeparatorColumn(1), 193);
    EXPECT_EQ(paradeSeparatorColumn(2), 386);
    EXPECT_EQ(paradeSeparatorOffset(1), 193.5);
    // The last third ends at 578, which leaves column 579 free, as column 0 is on the left.
    EXPECT_EQ(paradeThirdLeft(2) + kParadeThirdWidth, kWaveformWidth - 1);
}

TEST(ScopeGeometry, blackLevelRowsMagnifyTheLowestFifteenPercent)
{
    struct Case {
        int code;
        std::optional<int> row;
    };
    // 15 % of 255 is 38.25, so 38 is the last code with a row and 39 has none. One code spans
    // about 6.67 rows: code 16 lies 106.67 rows up, cut to 106, which gives row 149.
    const Case cases[] = {{0, 255}, {1, 249}, {16, 149}, {38, 2}, {39, std::nullopt}, {255, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(blackLevelRow(c.code), c.row) << c.code;
    }
}

// Each line runs through the middle of the row that its level's nearest
// code lights: luma 100 % (235) on row 20, 0 % (16) on row 239; RGB 0 on
// row 255; chroma +50 % (240) on row 15, 0 on row 127, -50 % (16) on row 239.
TEST(ScopeGeometry, graticuleLinesRunThroughTheRowsOfTheirCodes)
{
    struct Case {
        WaveformKind kind;
        WaveformScale scale;
        YuvComponent component;
        int line;
        double canvasY;
        // In the scale's own unit, percent or code; chroma is signed about zero.
        double value;
    };
    const YuvComponent y = YuvComponent::luma, cb = YuvComponent::cb;
    const Case cases[] = {
        {WaveformKind::luma, WaveformScale::percentage, y, 0, 30.5, 100.0},
        {WaveformKind::luma, WaveformScale::percentage, y, 9, 227.5, 10.0},
        {WaveformKind::luma, WaveformScale::percentage, y, 10, 249.5, 0.0},
        // The 8-bit top line stands on code 255, the row it lights.
        {WaveformKind::luma, WaveformScale::bits, y, 0, 10.5, 255.0},
        {WaveformKind::rgbParade, WaveformScale::percentage, y, 0, 10.5, 100.0},
        {WaveformKind::rgbParade, WaveformScale::percentage, y, 10, 265.5, 0.0},
        {WaveformKind::rgbOverlayed, WaveformScale::bits, y, 2, 73.5, 192.0},
        // The YUV parade in 8 bit: Y' in codes, Cb and Cr about 128.
        {WaveformKind::yuvParade, WaveformScale::bits, y, 8, 265.5, 0.0},
        {WaveformKind::yuvParade, WaveformScale::bits, y, 0, 10.5, 255.0},
        {WaveformKind::yuvParade, WaveformScale::bits, cb, 0, 10.5, 127.0},
        {WaveformKind::yuvParade, WaveformScale::bits, cb, 4, 137.5, 0.0},
        {WaveformKind::yuvParade, WaveformScale::bits, cb, 8, 265.5, -128.0},
        {WaveformKind::yuvParade, WaveformScale::percentage, y, 0, 30.5, 100.0},
        {WaveformKind::yuvParade, WaveformScale::percentage, y, 5, 139.5, 50.0},
        {WaveformKind::yuvParade, WaveformScale::percentage, cb, 0, 25.5, 50.0},
        {WaveformKind::yuvParade, WaveformScale::percentage, cb, 5, 137.5, 0.0},
        {WaveformKind::yuvParade, WaveformScale::percentage, cb, 10, 249.5, -50.0},
        {WaveformKind::rgbBlackLevel, WaveformScale::percentage, y, 3, 59.5, 12.0},
        {WaveformKind::rgbBlackLevel, WaveformScale::percentage, y, 15, 265.5, 0.0},
        {WaveformKind::rgbBlackLevel, WaveformScale::bits, y, 1, 26.5, 36.38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " scale " << int(c.scale) << " component "
                                        << int(c.component) << " line " << c.line);
        EXPECT_DOUBLE_EQ(graticuleLineCanvasY(c.kind, c.scale, c.line, c.component), c.canvasY);
        // The tolerance leaves room for table values given to two decimals, such as 36.38.
        EXPECT_NEAR(graticuleLineValue(c.kind, c.scale, c.line, c.component), c.value, 0.006);
        // A value is drawn on its own line.
        EXPECT_DOUBLE_EQ(
            graticuleValueRow(c.kind, c.scale, graticuleLineValue(c.kind, c.scale, c.line, c.component), c.component)
                + kWaveformImageTop,
            graticuleLineCanvasY(c.kind, c.scale, c.line, c.component));
    }
    // Halves round up, as the renderer's conversions do.
    EXPECT_EQ(nearestCode(125.5), 126);
    EXPECT_EQ(nearestCode(125.49), 125);
    // A negative half also goes up, to 0. std::round would give -1 here, as it rounds halves away
    // from zero.
    EXPECT_EQ(nearestCode(-0.5), 0);
    EXPECT_EQ(nearestCode(-0.51), -1);
}

TEST(ScopeGeometry, squareScopePointsOfKnownColours)
{
    // The plot spans chromaticities 0 to 0.9 over 256 px.
    EXPECT_NEAR(chromaticityPoint(d65).x, 0.3127 * 256 / 0.9, 1e-9);
    EXPECT_NEAR(toSquareCanvas(chromaticityPoint({0.0, 0.0})).y, 266.0, 1e-9);
    const auto grey = chromaticityOf(128, 128, 128, ColorSpace::bt2020);
    ASSERT_TRUE(grey.has_value());
    EXPECT_NEAR(grey->x, d65.x, 1e-9);
    // Black has X + Y + Z = 0, so there is no quotient to form and the result is empty.
    EXPECT_FALSE(chromaticityOf(0, 0, 0, ColorSpace::bt709).has_value());
    // The upper diamond's left corner is at half of its 128 rows; the lower one's right corner is
    // at 128 + 64 = 192.
    const Point green = upperDiamondPoint(1.0, 0.0);
    EXPECT_DOUBLE_EQ(green.x, 0.0);
    EXPECT_DOUBLE_EQ(green.y, 64.0);
    const Point red = lowerDiamondPoint(1.0, 0.0);
    EXPECT_DOUBLE_EQ(red.x, 255.0);
    EXPECT_DOUBLE_EQ(red.y, 192.0);
    EXPECT_DOUBLE_EQ(ire(16), 0.0);
    EXPECT_DOUBLE_EQ(ire(235), 100.0);
}

} // namespace
} // namespace qrw::geometry
