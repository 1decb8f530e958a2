/*
 * Checks the calculations that prepare a still's render: the reference size, the mask in still
 * pixels, the peaking colour, and the slot, index and byte size of the output images. The mask
 * test feeds the result of stillReferenceSize into stillMaskParams, so it covers the two as a
 * chain. Nothing is rendered here; expected values are literals or sums over fixed tables.
 */
#include "still_render_params.h"

#include <gtest/gtest.h>

namespace qrw {
namespace {

TEST(StillRenderParams, ReferenceSizeFallsBackFromLiveToStillToFullHd)
{
    struct Case {
        StillSize live;
        StillSize still;
        StillSize reference;
    };
    // A size counts only when both its sides are positive: 1920x0 gives way to the still, and
    // -1x1080 with a 0x0 still ends at 1920x1080.
    const Case cases[] = {
        {{1920, 1080}, {3840, 2160}, {1920, 1080}}, {{0, 0}, {3840, 2160}, {3840, 2160}},
        {{1920, 0}, {1280, 720}, {1280, 720}},      {{-1, 1080}, {0, 0}, {1920, 1080}},
        {{0, 0}, {640, -5}, {1920, 1080}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stillReferenceSize(c.live, c.still), c.reference)
            << c.live.width << "x" << c.live.height << " / " << c.still.width << "x" << c.still.height;
    }
}

TEST(StillRenderParams, MaskIsScaledByTheWidthRatioAndCentredVertically)
{
    struct Case {
        const char* name;
        StillSize live;
        StillSize still;
        StillMaskRect rect;
        MaskParams expected;
    };
    // The rectangle holds left, top, right and bottom edges in reference pixels. For the taller
    // still the ratio is 1 and the 120 spare rows are halved, so top is 270 + 60 = 330. For half
    // width the ratio is 0.5, the offset (500 - 540) / 2 = -20 and top 5.5 - 20 = -14.5, which
    // becomes -14.
    const Case cases[] = {
        // Live stopped: the reference is the still itself.
        {"live 0x0", {0, 0}, {1920, 1080}, {100.7, 50.2, 400.9, 300.5}, {1, {}, 100, 50, 300, 250}},
        {"twice as wide", {1920, 1080}, {3840, 2160}, {480, 270, 1440, 810}, {1, {}, 960, 540, 1920, 1080}},
        {"taller still", {1920, 1080}, {1920, 1200}, {480, 270, 1440, 810}, {1, {}, 480, 330, 960, 540}},
        // A still narrower than the live frame: the offset is negative and cut toward zero.
        {"half width", {1920, 1080}, {960, 500}, {100, 11, 300, 213}, {1, {}, 50, -14, 100, 101}},
    };
    for (const Case& c : cases) {
        const MaskParams mask = stillMaskParams(c.rect, true, c.still, stillReferenceSize(c.live, c.still));
        EXPECT_EQ(mask.active, 1) << c.name;
        EXPECT_EQ(mask.left, c.expected.left) << c.name;
        EXPECT_EQ(mask.top, c.expected.top) << c.name;
        EXPECT_EQ(mask.width, c.expected.width) << c.name;
        EXPECT_EQ(mask.height, c.expected.height) << c.name;
    }
    const MaskParams off = stillMaskParams({480, 270, 1440, 810}, false, {3840, 2160}, {1920, 1080});
    EXPECT_EQ(off.active, 0);
    EXPECT_EQ(off.left | off.top | off.width | off.height, 0);
}

TEST(StillRenderParams, PeakingColourTakesLowBytesOfExactlyFourEntries)
{
    const auto same = [](Rgba8 a, Rgba8 b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
    };
    EXPECT_TRUE(same(stillPeakingColor({0, 255, 0, 255}), Rgba8{0, 255, 0, 255}));
    // 263 and 521 keep 7 and 9 as low bytes, while -1 and 0x1FF both give 255, so values wrap
    // instead of being clamped.
    EXPECT_TRUE(same(stillPeakingColor({256 + 7, 512 + 9, -1, 0x1FF}), Rgba8{7, 9, 255, 255}));
    for (const std::vector<int>& other : {std::vector<int>{0, 255, 0}, std::vector<int>{}, std::vector<int>(5, 9)}) {
        EXPECT_TRUE(same(stillPeakingColor(other), Rgba8{255, 0, 0, 255})) << other.size() << " entries";
    }
}

TEST(StillRenderParams, EveryImageGoesToTheSlotAboveItsLiveSlotInUpdateOrder)
{
    const int order[] = {1, 3, 5, 7, 9, 13, 15, 11, 17, 19};
    // DstPointers order: picture, false colour, luma, rgb, parade, blacks, yuv parade, vector, chroma, diamond.
    const std::size_t index[] = {0, 1, 2, 3, 4, 6, 5, 7, 8, 9};
    const std::array<std::size_t, 10> bytes = stillImageBytes({1920, 1080});
    for (std::size_t i = 0; i < kStillSlotImages.size(); ++i) {
        const StillSlotImage& image = kStillSlotImages[i];
        EXPECT_EQ(image.slot, order[i]);
        EXPECT_EQ(image.index, index[i]) << image.slot;
        const std::size_t size =
            image.frameSized ? std::size_t{1920} * 1080 * 4 : static_cast<std::size_t>(image.width) * image.height * 4;
        EXPECT_EQ(bytes[image.index], size) << image.slot;
    }
    // The loop takes its expected sizes from the same table it checks; these literals pin two of
    // the fixed-size images independently of it.
    EXPECT_EQ(bytes[2], 593'920u);
    EXPECT_EQ(bytes[7], 262'144u);
}

} // namespace
} // namespace qrw
