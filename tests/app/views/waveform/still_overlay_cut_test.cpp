/*
 * Checks which columns of a 580 x 256 still stay visible for a given divider position, side and
 * split direction. The expected cuts stand in tables of named cases and are compared by
 * expectNear(), which the parade test and the single-rectangle test share. A separate table asks a
 * new clipper, given an old one, whether it has to clip again.
 */
#include "still_overlay_cut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qrw {
namespace {

// Turns each {from, to} pair into a left edge and a width, with the end exclusive: {1, 49} becomes
// left 1, width 48. An equal pair such as {1, 1} stays in the list with width 0, so an empty third
// still counts as a rectangle.
std::vector<ClipRect> columns(std::vector<std::pair<double, double>> spans)
{
    std::vector<ClipRect> out;
    for (const auto& [from, to] : spans) {
        out.push_back({from, 0, to - from, 256});
    }
    return out;
}

// Left and width depend on a fractional position and so get a tolerance; top and height must match
// exactly. The size check has to end the function first, since the loop indexes want by got's
// size.
void expectNear(const std::vector<ClipRect>& got, const std::vector<ClipRect>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].left, want[i].left, 1e-9) << "rect " << i;
        EXPECT_NEAR(got[i].width, want[i].width, 1e-9) << "rect " << i;
        EXPECT_EQ(got[i].top, want[i].top) << "rect " << i;
        EXPECT_EQ(got[i].height, want[i].height) << "rect " << i;
    }
}

// The cut follows the kernel's thirds: 192 columns from columns 1, 194 and
// 387, so a third's still ends where its live trace ends and the dark
// columns between the thirds belong to none.
TEST(ParadeSplitClipper, EachThirdShowsTheStillsColumnsOfTheKernelsThird)
{
    struct Case {
        const char* name;
        double position;
        bool flipped;
        bool vertical;
        std::vector<ClipRect> clip;
    };
    // Within a third the cut falls at its first column plus 192 times the position: at 0.25 that
    // is 1 + 48 = 49, so the left side keeps 1 to 49 and the flipped side 49 to 193.
    const std::vector<Case> cases = {
        {"0", 0.0, false, true, columns({{1, 1}, {194, 194}, {387, 387}})},
        {"0 flipped", 0.0, true, true, columns({{1, 193}, {194, 386}, {387, 579}})},
        {"0.25", 0.25, false, true, columns({{1, 49}, {194, 242}, {387, 435}})},
        {"0.25 flipped", 0.25, true, true, columns({{49, 193}, {242, 386}, {435, 579}})},
        {"1", 1.0, false, true, columns({{1, 193}, {194, 386}, {387, 579}})},
        {"1 flipped", 1.0, true, true, columns({{193, 193}, {386, 386}, {579, 579}})},
        // Any other split shows the whole still, wherever the divider is.
        {"horizontal", 0.25, true, false, columns({{0, 580}})},
        // Stored as given: the cut stays inside its third.
        {"past the end", 1.5, false, true, columns({{1, 193}, {194, 386}, {387, 579}})},
        {"before the start flipped", -0.5, true, true, columns({{1, 193}, {194, 386}, {387, 579}})},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), false, true,
         columns({{1, 1}, {194, 194}, {387, 387}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(ParadeSplitClipper({c.position, c.flipped, 580, 256, c.vertical}).clip(), c.clip);
    }
}

TEST(ParadeSplitClipper, ReclipsOnlyWhenTheCutChanges)
{
    const ParadeSplitClipper base({0.5, false, 580, 256, true});
    struct Case {
        const char* name;
        ParadeSplitClipper::Fields next;
        bool reclip;
    };
    const Case cases[] = {
        {"same", {0.5, false, 580, 256, true}, false},      {"position", {0.6, false, 580, 256, true}, true},
        {"side", {0.5, true, 580, 256, true}, true},        {"direction", {0.5, false, 580, 256, false}, true},
        {"size only", {0.5, false, 600, 276, true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParadeSplitClipper(c.next).shouldReclip(base), c.reclip) << c.name;
    }
}

TEST(WaveformStillCut, VerticalSplitCutsTheStillsColumnsOtherModesShowAll)
{
    struct Case {
        const char* name;
        OverlayMode mode;
        double position;
        bool flipped;
        ClipRect cut;
    };
    // 0.25 of 580 is 145, which leaves 435 for the flipped side. A position above 1 gives the same
    // empty cut at 580 as 1 itself.
    const Case cases[] = {
        {"vertical", OverlayMode::splitVertical, 0.25, false, {0, 0, 145, 256}},
        {"vertical flipped", OverlayMode::splitVertical, 0.25, true, {145, 0, 435, 256}},
        {"vertical at the end", OverlayMode::splitVertical, 1.0, false, {0, 0, 580, 256}},
        {"vertical at the end flipped", OverlayMode::splitVertical, 1.0, true, {580, 0, 0, 256}},
        {"vertical past the end flipped", OverlayMode::splitVertical, 1.2, true, {580, 0, 0, 256}},
        {"horizontal", OverlayMode::splitHorizontal, 0.25, true, {0, 0, 580, 256}},
        {"opacity", OverlayMode::opacity, 0.0, false, {0, 0, 580, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear({waveformStillCut(c.mode, c.position, c.flipped, 580, 256)}, {c.cut});
    }
}

} // namespace
} // namespace qrw
