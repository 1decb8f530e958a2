#include "waveform_graticule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qrw {
namespace {

namespace geo = geometry;

struct ScaleCase {
    const char* name;
    geo::WaveformKind kind;
    geo::WaveformScale scale;
    int lines;
    // Canvas y of the top and bottom lines: through the rows that the top and
    // bottom levels light.
    double firstY;
    double lastY;
    std::vector<std::string> labels;
    std::vector<int> labelLines;
};

// The labels of the percent and the 8-bit scale, and the lines they stand on:
// the 8-bit top line on 255, the row that code lights, not above it.
const std::vector<std::string> percentLabels = {"100", "80", "60", "40", "20", "0"};
const std::vector<int> percentLabelLines = {0, 2, 4, 6, 8, 10};
const std::vector<std::string> bitLabels = {"255", "192", "128", "64", "0"};
const std::vector<int> bitLabelLines = {0, 2, 4, 6, 8};

const std::vector<ScaleCase> scaleCases = {
    {"luma %", geo::WaveformKind::luma, geo::WaveformScale::percentage, 11, 30.5, 249.5, percentLabels,
     percentLabelLines},
    {"rgb overlay %", geo::WaveformKind::rgbOverlayed, geo::WaveformScale::percentage, 11, 10.5, 265.5, percentLabels,
     percentLabelLines},
    {"rgb parade %", geo::WaveformKind::rgbParade, geo::WaveformScale::percentage, 11, 10.5, 265.5, percentLabels,
     percentLabelLines},
    {"luma 8 bit", geo::WaveformKind::luma, geo::WaveformScale::bits, 9, 10.5, 265.5, bitLabels, bitLabelLines},
    {"rgb overlay 8 bit", geo::WaveformKind::rgbOverlayed, geo::WaveformScale::bits, 9, 10.5, 265.5, bitLabels,
     bitLabelLines},
    {"rgb parade 8 bit", geo::WaveformKind::rgbParade, geo::WaveformScale::bits, 9, 10.5, 265.5, bitLabels,
     bitLabelLines},
    // The Y' third's scale, like luma's in codes or percent; the chroma
    // thirds' lines and labels follow.
    {"yuv parade %", geo::WaveformKind::yuvParade, geo::WaveformScale::percentage, 11, 30.5, 249.5, percentLabels,
     percentLabelLines},
    {"yuv parade 8 bit", geo::WaveformKind::yuvParade, geo::WaveformScale::bits, 9, 10.5, 265.5, bitLabels,
     bitLabelLines},
    {"black level %",
     geo::WaveformKind::rgbBlackLevel,
     geo::WaveformScale::percentage,
     16,
     12.5,
     265.5,
     {"15", "12", "9", "6", "3", "0"},
     {0, 3, 6, 9, 12, 15}},
    {"black level 8 bit",
     geo::WaveformKind::rgbBlackLevel,
     geo::WaveformScale::bits,
     20,
     12.5,
     265.5,
     {"36", "30", "24", "18", "12", "6", "0"},
     {1, 4, 7, 10, 13, 16, 19}},
};

bool studioRange(const ScaleCase& c)
{
    return c.scale == geo::WaveformScale::percentage
           && (c.kind == geo::WaveformKind::luma || c.kind == geo::WaveformKind::yuvParade);
}

bool parade(const ScaleCase& c)
{
    return c.kind == geo::WaveformKind::rgbParade || c.kind == geo::WaveformKind::yuvParade;
}

bool chromaScale(const ScaleCase& c)
{
    return c.kind == geo::WaveformKind::yuvParade;
}

int chromaLines(const ScaleCase& c)
{
    return chromaScale(c) ? (c.scale == geo::WaveformScale::percentage ? 11 : 9) : 0;
}

TEST(WaveformGraticule, LinesAndLabelsLieOnTheRowsOfTheirLevels)
{
    for (const ScaleCase& c : scaleCases) {
        SCOPED_TRACE(c.name);
        const WaveformGraticule g = waveformGraticule({c.kind, c.scale, true, true});
        const int extra = chromaLines(c) + (studioRange(c) ? 2 : 0) + (parade(c) ? 2 : 0);
        ASSERT_EQ(static_cast<int>(g.lines.size()), c.lines + extra);
        EXPECT_EQ(g.lines.front().from.y, c.firstY);
        EXPECT_EQ(g.lines[static_cast<std::size_t>(c.lines - 1)].from.y, c.lastY);
        for (int i = 0; i < c.lines; ++i) {
            const GraticuleLine& line = g.lines[static_cast<std::size_t>(i)];
            // Every line on the row of its level, through the middle of a row.
            EXPECT_EQ(line.from.y, geo::graticuleLineCanvasY(c.kind, c.scale, i)) << "line " << i;
            EXPECT_EQ(line.from.y - std::floor(line.from.y), 0.5) << "line " << i;
            EXPECT_EQ(line.to.y, line.from.y) << "line " << i;
            EXPECT_EQ(line.from.x, 22.0) << "line " << i;
            EXPECT_EQ(line.to.x, chromaScale(c) ? 22.0 + 193.5 : 600.0) << "line " << i;
            EXPECT_EQ(line.opacity, 0.5) << "line " << i;
        }
        // The chroma thirds' lines are labelled once, after the margin's labels.
        ASSERT_EQ(g.labels.size(), c.labels.size() + static_cast<std::size_t>(chromaLines(c)));
        for (std::size_t k = 0; k < c.labels.size(); ++k) {
            EXPECT_EQ(g.labels[k].text, c.labels[k]) << "label " << k;
            // Each label's box top lies 10 above its line, its left at 1.
            const GraticuleLine& line = g.lines[static_cast<std::size_t>(c.labelLines[k])];
            EXPECT_DOUBLE_EQ(g.labels[k].topLeft.y, line.from.y - 10.0) << "label " << k;
            EXPECT_EQ(g.labels[k].topLeft.x, 1.0) << "label " << k;
        }
    }
}

// The YUV parade's chroma thirds: lines from the first separator to the
// right end, in percent from +50 % (Cb and Cr 240, row 15) through 0 (128,
// row 127) to -50 % (16, row 239), in 8 bit from 127 (code 255, row 0) by
// 32 codes to -128 (code 0, row 255); each line labelled once at its right
// end, beside the Cr third, as the two thirds share the lines.
TEST(WaveformGraticule, YuvParadeChromaThirdsHaveTheirOwnLabelledScale)
{
    struct Case {
        const char* name;
        geo::WaveformScale scale;
        std::vector<std::string> labels;
        std::vector<double> rows;
    };
    const Case cases[] = {
        {"percent",
         geo::WaveformScale::percentage,
         {"50", "40", "30", "20", "10", "0", "-10", "-20", "-30", "-40", "-50"},
         {15.5, 37.5, 60.5, 82.5, 105.5, 127.5, 149.5, 172.5, 194.5, 217.5, 239.5}},
        {"8 bit",
         geo::WaveformScale::bits,
         {"127", "96", "64", "32", "0", "-32", "-64", "-96", "-128"},
         {0.5, 31.5, 63.5, 95.5, 127.5, 159.5, 191.5, 223.5, 255.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaveformGraticule g = waveformGraticule({geo::WaveformKind::yuvParade, c.scale, true, true});
        const std::size_t lumaLines = c.scale == geo::WaveformScale::percentage ? 11 : 9;
        const std::size_t lumaLabels = c.scale == geo::WaveformScale::percentage ? 6 : 5;
        const std::size_t n = c.labels.size();
        ASSERT_GE(g.lines.size(), lumaLines + n);
        ASSERT_EQ(g.labels.size(), lumaLabels + n);
        for (std::size_t i = 0; i < n; ++i) {
            const GraticuleLine& line = g.lines[lumaLines + i];
            EXPECT_EQ(line.from.x, 22.0 + 193.5) << "line " << i;
            EXPECT_EQ(line.to.x, 600.0) << "line " << i;
            EXPECT_EQ(line.from.y, 10.0 + c.rows[i]) << "line " << i;
            // At the line's right end, where the gutter past the Cr third begins.
            const GraticuleLabel& label = g.labels[lumaLabels + i];
            EXPECT_EQ(label.text, c.labels[i]) << "label " << i;
            EXPECT_EQ(label.topLeft.x, line.to.x) << "label " << i;
            EXPECT_EQ(label.topLeft.y + 10.0, line.from.y) << "label " << i;
            EXPECT_EQ(label.align, GraticuleLabelAlign::left);
        }
    }
}

TEST(WaveformGraticule, LimitLinesAndSeparatorsTakeTheirOpacityFromTheScale)
{
    for (const ScaleCase& c : scaleCases) {
        SCOPED_TRACE(c.name);
        const WaveformGraticule g = waveformGraticule({c.kind, c.scale, true, true});
        std::vector<GraticuleLine> expected;
        const double faint = studioRange(c) ? 0.2 : 0.5;
        if (studioRange(c)) {
            expected.push_back({{22, 10}, {600, 10}, 0.2});
            expected.push_back({{22, 265}, {600, 265}, 0.2});
        }
        // Through the dark columns between the thirds.
        if (parade(c)) {
            expected.push_back({{22 + 193.5, 10}, {22 + 193.5, 265}, faint});
            expected.push_back({{22 + 386.5, 10}, {22 + 386.5, 265}, faint});
        }
        const std::vector<GraticuleLine> extra(g.lines.begin() + c.lines + chromaLines(c), g.lines.end());
        EXPECT_EQ(extra, expected);
    }
}

TEST(WaveformGraticule, SwitchedOffPartsLeaveTheOthersInPlace)
{
    struct Case {
        const char* name;
        geo::WaveformKind kind;
        geo::WaveformScale scale;
        bool lines;
        bool labels;
        std::size_t lineCount;
        std::size_t labelCount;
        double left;
        double right;
    };
    const Case cases[] = {
        // Lines off: no scale lines, no limit lines, no separators; the labels stay.
        {"yuv parade % lines off", geo::WaveformKind::yuvParade, geo::WaveformScale::percentage, false, true, 0, 6 + 11,
         0, 0},
        {"luma % lines off", geo::WaveformKind::luma, geo::WaveformScale::percentage, false, true, 0, 6, 0, 0},
        // Labels off: the lines run from 10 to 588 and the separators move with them.
        {"rgb parade % labels off", geo::WaveformKind::rgbParade, geo::WaveformScale::percentage, true, false, 13, 0,
         10, 588},
        {"black level 8 bit labels off", geo::WaveformKind::rgbBlackLevel, geo::WaveformScale::bits, true, false, 20, 0,
         10, 588},
        {"everything off", geo::WaveformKind::yuvParade, geo::WaveformScale::percentage, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaveformGraticule g = waveformGraticule({c.kind, c.scale, c.lines, c.labels});
        ASSERT_EQ(g.lines.size(), c.lineCount);
        EXPECT_EQ(g.labels.size(), c.labelCount);
        for (const GraticuleLine& line : g.lines) {
            if (line.from.y == line.to.y) {
                EXPECT_EQ(line.from.x, c.left);
                EXPECT_EQ(line.to.x, c.right);
            } else {
                EXPECT_TRUE(line.from.x == c.left + 193.5 || line.from.x == c.left + 386.5) << line.from.x;
            }
        }
    }
}

TEST(WaveformGraticule, LabelTextsTruncateTowardZero)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {36.378947, "36"},
        {30.315789, "30"},
        {0.0, "0"},
        {-0.0, "0"},
        {-0.4, "0"},
        {-10.0, "-10"},
        {-127.6, "-127"},
        {255.99, "255"},
        // A whole value that the division left a rounding error short.
        {64.0 - 1e-12, "64"},
        {-32.0 + 1e-12, "-32"},
        {38.4 - 19 * (38.4 / 19), "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graticuleLabelText(c.value), c.text) << c.value;
    }
}

} // namespace
} // namespace qrw
