#include "pixel_decode.h"
#include "views/geometry/scope_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace qrw::renderer {
namespace {

namespace geo = qrw::geometry;

constexpr geo::ColorSpace kSpaces[] = {geo::ColorSpace::bt601, geo::ColorSpace::bt709, geo::ColorSpace::bt2020};
constexpr double kFixedOne = 1 << QRW_FIXED_BITS;

long fixedOf(double v)
{
    return std::lround(v * kFixedOne);
}

// The kernels and the CPU decodes take their fixed-point matrices from
// pixel_rules.h; a slip of one digit there would move every converted code of
// that colour space, on the device and in the references alike, so each
// number is derived again from the standards' luma weights (those the
// graticules are drawn with). The weights that keep greys grey are what the
// others leave, within one step of their own rounding.
TEST(PixelRules, fixedPointMatricesAreTheStandardsRounded)
{
    const double lumaScale = geo::kStudioLumaRange / geo::fullScale;
    const double chromaScale = geo::kStudioChromaRange / geo::fullScale;
    EXPECT_EQ(QRW_DECODE_LUMA, fixedOf(geo::fullScale / geo::kStudioLumaRange));
    EXPECT_EQ(QRW_ENCODE_LUMA_SCALE, fixedOf(lumaScale));
    EXPECT_EQ(QRW_ENCODE_CHROMA_OWN, fixedOf(0.5 * chromaScale));
    for (const geo::ColorSpace space : kSpaces) {
        const auto cs = static_cast<std::uint32_t>(space);
        SCOPED_TRACE(cs);
        const geo::LumaWeights w = geo::lumaWeights(space);
        const geo::ChromaWeights c = geo::chromaWeights(space);
        EXPECT_EQ(decodeCrToR(cs), fixedOf(2.0 * (1.0 - w.kr) / chromaScale));
        EXPECT_EQ(decodeCbToB(cs), fixedOf(2.0 * (1.0 - w.kb) / chromaScale));
        EXPECT_EQ(decodeCbToG(cs), fixedOf(2.0 * w.kb * (1.0 - w.kb) / w.kg() / chromaScale));
        EXPECT_EQ(decodeCrToG(cs), fixedOf(2.0 * w.kr * (1.0 - w.kr) / w.kg() / chromaScale));
        EXPECT_EQ(encodeLumaR(cs), fixedOf(w.kr * lumaScale));
        EXPECT_EQ(encodeLumaB(cs), fixedOf(w.kb * lumaScale));
        EXPECT_LE(std::labs(QRW_ENCODE_LUMA_SCALE - encodeLumaR(cs) - encodeLumaB(cs) - fixedOf(w.kg() * lumaScale)),
                  1);
        EXPECT_EQ(encodeCbR(cs), fixedOf(c.cbR));
        EXPECT_EQ(encodeCrB(cs), fixedOf(c.crB));
        EXPECT_LE(std::labs(-QRW_ENCODE_CHROMA_OWN - encodeCbR(cs) - fixedOf(c.cbG)), 1);
        EXPECT_LE(std::labs(-QRW_ENCODE_CHROMA_OWN - encodeCrB(cs) - fixedOf(c.crG)), 1);
    }
    EXPECT_EQ(QRW_STUDIO_BLACK, geo::kStudioBlack);
    EXPECT_EQ(QRW_CHROMA_ZERO, geo::kChromaZero);
}

// Every code of the fixed-point matrices lies within one code of the exact
// matrix's value (so within one of any correct rounding of it); greys keep
// the studio level of their grey and have no colour; the decode inverts the
// encode of studio codes within a code.
TEST(PixelRules, fixedPointCodesStayWithinACodeOfTheExactMatrices)
{
    const auto near = [](unsigned int code, double exact) {
        return std::abs(static_cast<double>(code) - std::clamp(exact, 0.0, 255.0)) < 1.0;
    };
    for (const geo::ColorSpace space : kSpaces) {
        const auto cs = static_cast<std::uint32_t>(space);
        SCOPED_TRACE(cs);
        const geo::LumaWeights w = geo::lumaWeights(space);
        for (int r = 0; r < 256; r += 3) {
            for (int g = 0; g < 256; g += 5) {
                for (int b = 0; b < 256; b += 7) {
                    const geo::YCbCr e = geo::studioYCbCr(r, g, b, space);
                    ASSERT_TRUE(near(encodeLuma(r, g, b, cs), e.y)) << r << "," << g << "," << b;
                    ASSERT_TRUE(near(encodeCb(r, g, b, cs), e.cb)) << r << "," << g << "," << b;
                    ASSERT_TRUE(near(encodeCr(r, g, b, cs), e.cr)) << r << "," << g << "," << b;
                }
            }
        }
        for (int v = 0; v < 256; ++v) {
            ASSERT_EQ(encodeLuma(v, v, v, cs), std::lround(16.0 + 219.0 * v / 255.0)) << "grey " << v;
            ASSERT_EQ(encodeCb(v, v, v, cs), 128u) << "grey " << v;
            ASSERT_EQ(encodeCr(v, v, v, cs), 128u) << "grey " << v;
        }
        const double s = geo::fullScale / geo::kStudioChromaRange * 2.0;
        for (int y = 0; y < 256; y += 3) {
            for (int cb = 0; cb < 256; cb += 5) {
                for (int cr = 0; cr < 256; cr += 7) {
                    const double yl = (y - 16) * geo::fullScale / geo::kStudioLumaRange;
                    const double r = yl + s * (1.0 - w.kr) * (cr - 128);
                    const double b = yl + s * (1.0 - w.kb) * (cb - 128);
                    const double g = (yl - w.kr * r - w.kb * b) / w.kg();
                    ASSERT_TRUE(near(decodeR(y, cr, cs), r)) << y << "," << cb << "," << cr;
                    ASSERT_TRUE(near(decodeG(y, cb, cr, cs), g)) << y << "," << cb << "," << cr;
                    ASSERT_TRUE(near(decodeB(y, cb, cs), b)) << y << "," << cb << "," << cr;
                }
            }
        }
    }
}

// The chromaticity scope's tables are the transfer function and the
// primaries' matrix, rounded; its bins lie where the graticule's maths puts
// the colour, a bin off at most where the point lies within a hair of a
// border; the diamond's bins are exactly the floors of its points.
TEST(PixelRules, scopeBinsFollowTheGraticulesMaths)
{
    for (int code = 0; code < 256; ++code) {
        ASSERT_EQ(linearLightOfCode[code], std::lround(geo::linearize(code / geo::fullScale) * (1 << 20))) << code;
    }
    for (const geo::ColorSpace space : kSpaces) {
        const auto cs = static_cast<std::uint32_t>(space);
        SCOPED_TRACE(cs);
        const geo::Matrix3 m = geo::rgbToXyz(space);
        for (unsigned int row = 0; row < 3; ++row) {
            for (unsigned int col = 0; col < 3; ++col) {
                EXPECT_EQ(rgbToXyzFixed[rgbToXyzRow(cs, row) + col], fixedOf(m.m[row][col])) << row << "," << col;
            }
        }
        EXPECT_EQ(chromaticityBin(0, 0, 0, cs), -1);
        int off = 0, checked = 0;
        for (int r = 0; r < 256; r += 3) {
            for (int g = 0; g < 256; g += 5) {
                for (int b = 0; b < 256; b += 7) {
                    const auto c = geo::chromaticityOf(r, g, b, space);
                    if (!c) {
                        continue;
                    }
                    const geo::Point p = geo::chromaticityPoint(*c);
                    const int bin = chromaticityBin(r, g, b, cs);
                    const int dx = bin % 256 - std::clamp(static_cast<int>(std::floor(p.x)), 0, 255);
                    const int dy = bin / 256 - std::clamp(static_cast<int>(std::floor(p.y)), 0, 255);
                    ASSERT_LE(std::abs(dx), 1) << r << "," << g << "," << b;
                    ASSERT_LE(std::abs(dy), 1) << r << "," << g << "," << b;
                    off += dx != 0 || dy != 0;
                    ++checked;
                }
            }
        }
        EXPECT_LE(off * 100, checked) << off << " of " << checked << " colours a bin off";
    }
    for (int a = 0; a < 256; ++a) {
        for (int g = 0; g < 256; ++g) {
            // The points times 255, floored exactly in whole numbers.
            const int x = (32640 + 127 * a - 128 * g) / 255;
            ASSERT_EQ(upperDiamondBin(g, a), std::min((32640 - 64 * (a + g)) / 255, 255) * 256 + x) << a << "," << g;
            ASSERT_EQ(lowerDiamondBin(a, g), std::min((32640 + 64 * (a + g)) / 255, 255) * 256 + x) << a << "," << g;
        }
    }
}

} // namespace
} // namespace qrw::renderer
