#include "still_overlay_cut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qrw {
namespace {

constexpr double third = 580.0 / 3.0;

std::vector<ClipRect> columns(std::vector<std::pair<double, double>> spans)
{
    std::vector<ClipRect> out;
    for (const auto& [from, to] : spans) {
        out.push_back({from, 0, to - from, 256});
    }
    return out;
}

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

TEST(ParadeSplitClipper, EachThirdShowsTheStillsColumns)
{
    struct Case {
        const char* name;
        double position;
        bool flipped;
        bool vertical;
        std::vector<ClipRect> clip;
    };
    const std::vector<Case> cases = {
        {"0", 0.0, false, true, columns({{0, 0}, {third, third}, {2 * third, 2 * third}})},
        {"0 flipped", 0.0, true, true, columns({{0, third}, {third, 2 * third}, {2 * third, 580}})},
        {"0.25", 0.25, false, true, columns({{0, 48.333333333}, {193.333333333, 241.666666667}, {386.666666667, 435}})},
        {"0.25 flipped", 0.25, true, true, columns({{48.333333333, third}, {241.666666667, 2 * third}, {435, 580}})},
        {"1", 1.0, false, true, columns({{0, third}, {third, 2 * third}, {2 * third, 580}})},
        {"1 flipped", 1.0, true, true, columns({{third, third}, {2 * third, 2 * third}, {580, 580}})},
        // Any other split shows the whole still, wherever the divider is.
        {"horizontal", 0.25, true, false, columns({{0, 580}})},
        // Stored as given: the cut stays inside its third.
        {"past the end", 1.5, false, true, columns({{0, third}, {third, 2 * third}, {2 * third, 580}})},
        {"before the start flipped", -0.5, true, true, columns({{0, third}, {third, 2 * third}, {2 * third, 580}})},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), false, true,
         columns({{0, 0}, {third, third}, {2 * third, 2 * third}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParadeSplitClipper clipper({c.position, c.flipped, 580, 256, c.vertical});
        const std::vector<ClipRect> clip = clipper.clip();
        // Tolerance only for the written-out thirds.
        ASSERT_EQ(clip.size(), c.clip.size());
        for (std::size_t i = 0; i < clip.size(); ++i) {
            EXPECT_NEAR(clip[i].left, c.clip[i].left, 1e-6) << "rect " << i;
            EXPECT_NEAR(clip[i].width, c.clip[i].width, 1e-6) << "rect " << i;
            EXPECT_EQ(clip[i].height, 256) << "rect " << i;
        }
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
