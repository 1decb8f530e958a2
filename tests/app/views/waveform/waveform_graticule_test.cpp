#include "waveform_graticule.h"

#include <gtest/gtest.h>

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
    double firstY;
    double step;
    std::vector<std::string> labels;
    std::vector<int> labelLines;
};

// The published results table of the waveform graticule.
const std::vector<ScaleCase> scaleCases = {
    {"luma %", geo::WaveformKind::luma, geo::WaveformScale::percentage, 11, 29.0, 21.986,
     {"100", "80", "60", "40", "20", "0"}, {0, 2, 4, 6, 8, 10}},
    {"rgb overlay %", geo::WaveformKind::rgbOverlayed, geo::WaveformScale::percentage, 11, 10.0, 25.6,
     {"100", "80", "60", "40", "20", "0"}, {0, 2, 4, 6, 8, 10}},
    {"rgb parade %", geo::WaveformKind::rgbParade, geo::WaveformScale::percentage, 11, 10.0, 25.6,
     {"100", "80", "60", "40", "20", "0"}, {0, 2, 4, 6, 8, 10}},
    {"luma 8 bit", geo::WaveformKind::luma, geo::WaveformScale::bits, 9, 10.0, 32.0,
     {"256", "192", "128", "64", "0"}, {0, 2, 4, 6, 8}},
    {"rgb overlay 8 bit", geo::WaveformKind::rgbOverlayed, geo::WaveformScale::bits, 9, 10.0, 32.0,
     {"256", "192", "128", "64", "0"}, {0, 2, 4, 6, 8}},
    {"rgb parade 8 bit", geo::WaveformKind::rgbParade, geo::WaveformScale::bits, 9, 10.0, 32.0,
     {"256", "192", "128", "64", "0"}, {0, 2, 4, 6, 8}},
    {"yuv parade %", geo::WaveformKind::yuvParade, geo::WaveformScale::percentage, 11, 29.0, 21.986,
     {"50", "40", "30", "20", "10", "0", "-10", "-20", "-30", "-40", "-50"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"yuv parade 8 bit", geo::WaveformKind::yuvParade, geo::WaveformScale::bits, 9, 10.0, 32.0,
     {"128", "96", "64", "32", "0", "-32", "-64", "-96", "-128"}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"black level %", geo::WaveformKind::rgbBlackLevel, geo::WaveformScale::percentage, 16, 10.0, 17.067,
     {"15", "12", "9", "6", "3", "0"}, {0, 3, 6, 9, 12, 15}},
    {"black level 8 bit", geo::WaveformKind::rgbBlackLevel, geo::WaveformScale::bits, 20, 10.0, 13.474,
     {"36", "30", "24", "18", "12", "6", "0"}, {1, 4, 7, 10, 13, 16, 19}},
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

TEST(WaveformGraticule, LinesAndLabelsFollowTheResultsTable)
{
    for (const ScaleCase& c : scaleCases) {
        SCOPED_TRACE(c.name);
        const WaveformGraticule g = waveformGraticule({c.kind, c.scale, true, true});
        const int extra = (studioRange(c) ? 2 : 0) + (parade(c) ? 2 : 0);
        ASSERT_EQ(static_cast<int>(g.lines.size()), c.lines + extra);
        for (int i = 0; i < c.lines; ++i) {
            const GraticuleLine& line = g.lines[static_cast<std::size_t>(i)];
            // The table's steps carry three decimals.
            EXPECT_NEAR(line.from.y, c.firstY + i * c.step, 0.0005 * (i + 1)) << "line " << i;
            EXPECT_EQ(line.to.y, line.from.y) << "line " << i;
            EXPECT_EQ(line.from.x, 22.0) << "line " << i;
            EXPECT_EQ(line.to.x, 600.0) << "line " << i;
            EXPECT_EQ(line.opacity, 0.5) << "line " << i;
        }
        ASSERT_EQ(g.labels.size(), c.labels.size());
        for (std::size_t k = 0; k < c.labels.size(); ++k) {
            EXPECT_EQ(g.labels[k].text, c.labels[k]) << "label " << k;
            // Each label's box top lies 10 above its line, its left at 1.
            const GraticuleLine& line = g.lines[static_cast<std::size_t>(c.labelLines[k])];
            EXPECT_DOUBLE_EQ(g.labels[k].topLeft.y, line.from.y - 10.0) << "label " << k;
            EXPECT_EQ(g.labels[k].topLeft.x, 1.0) << "label " << k;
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
        if (parade(c)) {
            expected.push_back({{22 + 193, 10}, {22 + 193, 265}, faint});
            expected.push_back({{22 + 386, 10}, {22 + 386, 265}, faint});
        }
        const std::vector<GraticuleLine> extra(g.lines.begin() + c.lines, g.lines.end());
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
        {"yuv parade % lines off", geo::WaveformKind::yuvParade, geo::WaveformScale::percentage, false, true, 0, 11,
         0, 0},
        {"luma % lines off", geo::WaveformKind::luma, geo::WaveformScale::percentage, false, true, 0, 6, 0, 0},
        // Labels off: the lines run from 10 to 588 and the separators move with them.
        {"rgb parade % labels off", geo::WaveformKind::rgbParade, geo::WaveformScale::percentage, true, false, 13, 0,
         10, 588},
        {"black level 8 bit labels off", geo::WaveformKind::rgbBlackLevel, geo::WaveformScale::bits, true, false, 20,
         0, 10, 588},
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
                EXPECT_TRUE(line.from.x == c.left + 193 || line.from.x == c.left + 386) << line.from.x;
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
        {36.378947, "36"}, {30.315789, "30"}, {0.0, "0"},      {-0.0, "0"},     {-0.4, "0"},
        {-10.0, "-10"},    {-127.6, "-127"},  {255.99, "255"},
        // A whole value that the division left a rounding error short.
        {64.0 - 1e-12, "64"}, {-32.0 + 1e-12, "-32"}, {38.4 - 19 * (38.4 / 19), "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graticuleLabelText(c.value), c.text) << c.value;
    }
}

} // namespace
} // namespace qrw
