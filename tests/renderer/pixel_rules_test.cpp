#include "pixel_decode.h"
#include "views/geometry/scope_geometry.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qrw::renderer {
namespace {

namespace geo = qrw::geometry;

// The kernels and the CPU decodes take their luma weights and decode
// coefficients from pixel_rules.h; a slip of one digit there would move every
// converted code of that colour space, on the device and in the references
// alike, so the numbers are held to the standards' luma weights (those the
// graticules are drawn with).
TEST(PixelRules, lumaWeightsAndDecodeCoefficientsFollowTheStandards)
{
    // Each coefficient is typed to five decimals.
    constexpr double typed = 6e-6;
    constexpr double chromaScale = geo::fullScale / geo::kStudioChromaRange;
    for (const geo::ColorSpace space : {geo::ColorSpace::bt601, geo::ColorSpace::bt709, geo::ColorSpace::bt2020}) {
        const auto cs = static_cast<std::uint32_t>(space);
        SCOPED_TRACE(cs);
        const geo::LumaWeights w = geo::lumaWeights(space);
        EXPECT_EQ(lumaWeightR(cs), static_cast<float>(w.kr));
        EXPECT_EQ(lumaWeightG(cs), static_cast<float>(w.kg()));
        EXPECT_EQ(lumaWeightB(cs), static_cast<float>(w.kb));

        const YcbcrCoefficients k = ycbcrCoefficientsOf(cs);
        EXPECT_NEAR(k.kr, 2.0 * (1.0 - w.kr) * chromaScale, typed);
        EXPECT_NEAR(k.kb, 2.0 * (1.0 - w.kb) * chromaScale, typed);
        EXPECT_NEAR(k.kgb, 2.0 * w.kb * (1.0 - w.kb) / w.kg() * chromaScale, typed);
        EXPECT_NEAR(k.kgr, 2.0 * w.kr * (1.0 - w.kr) / w.kg() * chromaScale, typed);
        EXPECT_EQ(kYcbcrCoefficients[cs].kr, k.kr);
    }
    EXPECT_NEAR(kLumaScale, geo::fullScale / geo::kStudioLumaRange, typed);
    EXPECT_EQ(kLumaBlack, geo::kStudioBlack);
    EXPECT_EQ(kChromaZero, geo::kChromaZero);
}

} // namespace
} // namespace qrw::renderer
