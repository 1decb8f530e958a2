/*
 * Checks the arithmetic that places the picture and the scopes, with plain numbers and no widgets.
 * Each case gives a width and a height and the spans expected from planScopeGrid() for the upper
 * row and the lower rows. The parameterized test also holds isNarrowLayout() to the same answer as
 * the plan, and a separate test covers ratios that are not a number.
 */
#include "main_screen_layout.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace qrw {
namespace {

using Row = std::vector<GridSpan>;
using Cell = GridCell;

// A span in the rows reads as cell, left edge and width, in the same unit as the case's width.
// Heights aren't part of the plan.
struct LayoutCase {
    std::string name;
    double width;
    double height;
    bool narrow;
    Row upperRow;
    std::vector<Row> lowerRows;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScopeGridPlanTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScopeGridPlanTest, placesEveryCellForTheAspect)
{
    const LayoutCase& c = GetParam();
    const ScopeGridPlan plan = planScopeGrid(c.width, c.height);
    // The function and the plan decide separately as seen from here, so both are checked against
    // the same flag.
    EXPECT_EQ(isNarrowLayout(c.width, c.height), c.narrow);
    EXPECT_EQ(plan.narrow, c.narrow);
    EXPECT_EQ(plan.columns, c.narrow ? 2 : 3);
    EXPECT_EQ(plan.upperRow, c.upperRow);
    EXPECT_EQ(plan.lowerRows, c.lowerRows);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double third = 1280.0 / 3.0;

// The border between the layouts is a ratio of 1.3, which itself counts as wide: 1300 / 1000 gives
// three columns, 1299 / 1000 two. In the narrow case of 1299 a slot takes half, 649.5, and the
// square scope a quarter, 324.75, starting where slot 2 ends. The cases with a zero height keep a
// division by zero from ending in the narrow layout.
INSTANTIATE_TEST_SUITE_P(
    Aspects, ScopeGridPlanTest,
    ::testing::Values(
        // Square scope beside the picture, three slots of a third each.
        LayoutCase{"wide1280x720",
                   1280,
                   720,
                   false,
                   {{Cell::pictureAndPanels, 0, 1280.0 * 2 / 3}, {Cell::squareScope, 1280.0 * 2 / 3, third}},
                   {{{Cell::waveformSlot0, 0, third},
                     {Cell::waveformSlot1, third, third},
                     {Cell::waveformSlot2, 2 * third, third}}}},
        // Two rows of halves, the square scope a quarter beside slot 2.
        LayoutCase{"narrow1000x800",
                   1000,
                   800,
                   true,
                   {{Cell::pictureAndPanels, 0, 1000}},
                   {{{Cell::waveformSlot0, 0, 500}, {Cell::waveformSlot1, 500, 500}},
                    {{Cell::waveformSlot2, 0, 500}, {Cell::squareScope, 500, 250}}}},
        LayoutCase{"exactlyTheThresholdIsWide",
                   1300,
                   1000,
                   false,
                   {{Cell::pictureAndPanels, 0, 1300.0 * 2 / 3}, {Cell::squareScope, 1300.0 * 2 / 3, 1300.0 / 3}},
                   {{{Cell::waveformSlot0, 0, 1300.0 / 3},
                     {Cell::waveformSlot1, 1300.0 / 3, 1300.0 / 3},
                     {Cell::waveformSlot2, 2 * 1300.0 / 3, 1300.0 / 3}}}},
        LayoutCase{"justBelowTheThresholdIsNarrow",
                   1299,
                   1000,
                   true,
                   {{Cell::pictureAndPanels, 0, 1299}},
                   {{{Cell::waveformSlot0, 0, 649.5}, {Cell::waveformSlot1, 649.5, 649.5}},
                    {{Cell::waveformSlot2, 0, 649.5}, {Cell::squareScope, 649.5, 324.75}}}},
        // 0 / 0 is not a number; a zero height gives an infinite ratio.
        LayoutCase{"emptySpaceIsWide",
                   0,
                   0,
                   false,
                   {{Cell::pictureAndPanels, 0, 0}, {Cell::squareScope, 0, 0}},
                   {{{Cell::waveformSlot0, 0, 0}, {Cell::waveformSlot1, 0, 0}, {Cell::waveformSlot2, 0, 0}}}},
        LayoutCase{
            "zeroHeightIsWide",
            900,
            0,
            false,
            {{Cell::pictureAndPanels, 0, 600}, {Cell::squareScope, 600, 300}},
            {{{Cell::waveformSlot0, 0, 300}, {Cell::waveformSlot1, 300, 300}, {Cell::waveformSlot2, 600, 300}}}}),
    [](const auto& info) { return info.param.name; });

TEST(IsNarrowLayout, treatsANotANumberRatioAsWide)
{
    // A comparison with a NaN is false, so a test of the form "ratio below the threshold" falls to
    // the wide layout. Turning the comparison round would change this result.
    EXPECT_FALSE(isNarrowLayout(nan, 800));
    EXPECT_FALSE(isNarrowLayout(1000, nan));
}

} // namespace
} // namespace qrw
