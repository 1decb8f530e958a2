/*
 * Checks how a colour space is chosen for a frame and how the scope enums turn into text and back.
 * The tests run tables of cases through free functions and compare the results, so no fixture or
 * shared state is needed. Wrong numbers must end in an ArgumentError with an exact text, while a
 * display name falls back to a placeholder.
 */
#include "app_errors.h"
#include "chroma_color_space.h"
#include "scope_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrw {
namespace {

TEST(ChromaColorSpace, overrideElseFrameSize)
{
    struct Case {
        RendererColorSpace override_;
        int width;
        int height;
        YUVColorSpaces expected;
    };
    using C = RendererColorSpace;
    using Y = YUVColorSpaces;
    // One side over the limit is enough: 720x576 is still bt601, but 721x480 and 720x577 are
    // bt709. In the same way 1920x1080 is the last bt709 size, and 1920x1081 or 2048x1080 gives
    // bt2020. An override wins at any size listed, even 0x0.
    const std::vector<Case> cases = {
        {C::none, 0, 0, Y::bt601},        {C::none, 720, 576, Y::bt601},    {C::none, 721, 480, Y::bt709},
        {C::none, 720, 577, Y::bt709},    {C::none, 1280, 720, Y::bt709},   {C::none, 1920, 1080, Y::bt709},
        {C::none, 1920, 1081, Y::bt2020}, {C::none, 2048, 1080, Y::bt2020}, {C::none, 3840, 2160, Y::bt2020},
        {C::bt601, 3840, 2160, Y::bt601}, {C::bt2020, 640, 480, Y::bt2020}, {C::bt709, 0, 0, Y::bt709},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(enumText(c.override_) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(chromaColorSpace(c.override_, c.width, c.height), c.expected);
    }
}

TEST(ScopeKinds, namesAndConversionErrors)
{
    EXPECT_EQ(enumText(ScopeTypes::rgbBlackLevel), "ScopeTypes.rgbBlackLevel");
    EXPECT_EQ(enumText(SquareScopeTypes::chroma), "SquareScopeTypes.chroma");
    EXPECT_EQ(enumText(WFScaleTypes::bits), "WFScaleTypes.bits");
    EXPECT_EQ(enumText(YUVColorSpaces::bt2020), "YUVColorSpaces.bt2020");
    EXPECT_EQ(scopeTypeDisplayName(ScopeTypes::luma), "Luminance Waveform");
    EXPECT_EQ(squareScopeTypeDisplayName(SquareScopeTypes::diamond), "Double Diamond");
    // A value outside the enum can only come from a cast; the name lookup answers with a
    // placeholder instead of throwing.
    EXPECT_EQ(scopeTypeDisplayName(static_cast<ScopeTypes>(9)), "???");
    EXPECT_TRUE(isParade(ScopeTypes::yuvParade));
    EXPECT_FALSE(isParade(ScopeTypes::rgbOverlayed));

    struct Case {
        std::function<void()> convert;
        std::string message;
    };
    // The value conversion names the refused number in its text, the index conversion does not.
    const std::vector<Case> cases = {
        {[] { enumFromValue<ScopeTypes>(5); }, "Unknown value for ScopeTypes: 5"},
        {[] { enumFromValue<SquareScopeTypes>(-1); }, "Unknown value for SquareScopeTypes: -1"},
        {[] { enumFromIndex<WFScaleTypes>(2); }, "Invalid value for WFScaleTypes"},
        {[] { enumFromIndex<RendererColorSpace>(4); }, "Invalid value for qrw_rocl_colorspace_e"},
    };
    for (const auto& c : cases) {
        try {
            c.convert();
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Together with the refused 5 above, this pins the upper edge of the range.
    EXPECT_EQ(enumFromValue<ScopeTypes>(4), ScopeTypes::rgbBlackLevel);
}

} // namespace
} // namespace qrw
