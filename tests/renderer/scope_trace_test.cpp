// The traces sit where the graticules say: test signals run through the
// device's convert, accumulate and image kernels, and every lit pixel is
// checked against the scope geometry the graticule painters use.

#include "renderer/image_compare.h"
#include "renderer/kernel_harness.h"
#include "renderer/kernel_reference.h"
#include "renderer/packed_frames.h"
#include "views/geometry/scope_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>

namespace qrw::reference {
namespace {

namespace geo = qrw::geometry;

// GTEST_SKIP returns from the function it stands in, so this macro has to be expanded in the TEST
// body itself, not in a helper. It comes first in a test because render() dereferences
// KernelHarness::shared() without a check of its own.
#define REQUIRE_HARNESS()                                                                                              \
    if (!KernelHarness::shared())                                                                                      \
    GTEST_SKIP() << KernelHarness::why()

// The images of one frame as render() returns them: `waveforms` is indexed by the wf constants,
// `squares` by the sc ones.
struct Scopes {
    WaveformImages waveforms;
    ScopeImages squares;
};

// Takes one packed frame through the whole chain: one conversion, then the waveform, UV, XYZ and
// diamond accumulations from that same converted frame, then the two image calls. The harness must
// exist, and `source` must hold a whole w x h frame in `format`. The UV and diamond accumulations
// are given no colour space, so `cs` reaches them only through the converted frame.
Scopes render(PixelFormat format, const Bytes& source, std::uint32_t w, std::uint32_t h, std::uint32_t cs)
{
    KernelHarness& k = *KernelHarness::shared();
    const Converted frame = k.convert(format, source, w, h, cs);
    // The gain comes from the frame height alone, and both image calls below must get the same
    // one.
    const float gain = waveformGain(h);
    const WaveformAccumulators acc = k.accumulateWaveforms(frame, w, h, {});
    const Counters uv = k.accumulateUvScope(frame, w, h, {});
    const Counters xyz = k.accumulateXyzScope(frame, w, h, {}, cs);
    const Counters diamond = k.accumulateDiamondScope(frame, w, h, {});
    return {k.createWaveformImages(acc, w, cs, gain), k.createScopeImages(uv, xyz, diamond, w, gain)};
}

// The defaulted <=> orders pixels by x, then y, which is what std::set<Pixel> sorts by. It also
// brings the == that comparing two sets needs.
struct Pixel {
    int x, y;
    auto operator<=>(const Pixel&) const = default;
};

// Walks an image of four bytes a pixel and returns the pixels with a non-zero alpha, row by row
// from the top, each at most once. `width` must be the image's real width, as it turns the index
// into a position: at width 10, index 23 is x = 3, y = 2.
std::vector<Pixel> lit(const Bytes& image, int width)
{
    std::vector<Pixel> out;
    for (std::size_t i = 0; i < image.size() / 4; ++i) {
        // Alpha alone decides. A pixel with colour but alpha 0 counts as unlit, and a black one
        // with alpha counts as lit.
        if (image[i * 4 + 3] != 0) {
            out.push_back({static_cast<int>(i % width), static_cast<int>(i / width)});
        }
    }
    return out;
}

// Distance per axis from a pixel's centre to a point.
bool centreWithin(Pixel p, geo::Point t, double tolerance)
{
    // The test is a square, not a circle, since each axis is compared on its own. With a tolerance
    // of 0.5 the point has to lie within the pixel: pixel 102 has its centre at 102.5 and accepts
    // x from 102 to 103, so 102.84 passes. The 1e-9 keeps a point exactly on the edge from failing
    // through floating-point rounding.
    return std::fabs(p.x + 0.5 - t.x) <= tolerance + 1e-9 && std::fabs(p.y + 0.5 - t.y) <= tolerance + 1e-9;
}

// Builds an opaque RGBA frame by calling `f` once for each pixel, top row first. `f` must return
// values from 0 to 255, because the casts keep only the low eight bits.
Bytes rgbaFrame(std::uint32_t w, std::uint32_t h,
                const std::function<std::array<int, 3>(std::uint32_t, std::uint32_t)>& f)
{
    Bytes out;
    // Widening `w` first makes the whole product std::size_t, so a large frame cannot wrap in 32
    // bits.
    out.reserve(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const auto c = f(x, y);
            out.insert(out.end(), {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                   static_cast<std::uint8_t>(c[2]), 255});
        }
    }
    return out;
}

// These numbers go to the kernels as they are and are also cast to geo::ColorSpace, so both sides
// must number the colour spaces alike.
constexpr std::uint32_t kColorSpaces[] = {1, 2, 3};
// 0 and 255 are also checked against the bottom and top percent lines. 0 and 16 stay inside the
// black-level image, while 128, 235 and 255 fall off its top.
constexpr int kFlatCodes[] = {0, 16, 128, 235, 255};
constexpr geo::WaveformScale scales[] = {geo::WaveformScale::percentage, geo::WaveformScale::bits};

// The image row that a graticule line at image row `line` runs through.
int drawnRow(double line)
{
    // A line position is continuous, and the pixel row holding it spans from its whole number up
    // to the next: a line at 15.5 is drawn in row 15.
    return static_cast<int>(std::floor(line));
}

// The columns a parade component may use.
bool inThird(int k, int column)
{
    // The range is half open: the third's left column belongs to it, the column at left plus width
    // does not.
    return column >= geo::paradeThirdLeft(k) && column < geo::paradeThirdLeft(k) + geo::kParadeThirdWidth;
}

// Flat fields of studio levels, as 8-bit codes and as 10-bit codes four
// times them: the row each component lights is the row its graticule line
// runs through, on the value's own line and on the scale's line of that
// level (0 % and 100 % luma, -50 %, 0 % and +50 % chroma).
TEST(ScopeTraces, flatFieldsLightTheRowsOfTheirGraticuleLines)
{
    REQUIRE_HARNESS();
    // 648 is a multiple of two and of six, so each row is made of whole UYVY pairs (324) and whole
    // ten-bit groups of six pixels (108). The lit counts below also need each waveform column to
    // receive some frame column.
    const std::uint32_t w = 648, h = 16;
    const geo::WaveformKind yuvParade = geo::WaveformKind::yuvParade;
    // Code, and the percent scale's line of it (-1: none).
    const struct {
        int code, line;
    } lumaLevels[] = {{16, 10}, {128, -1}, {235, 0}}, chromaLevels[] = {{16, 10}, {128, 5}, {240, 0}};
    for (const PixelFormat format : {PixelFormat::uyvy422, PixelFormat::uyvy10bit422}) {
        // The ten-bit picture holds the same levels in finer steps, for example 235 as 940 and 240
        // as 960.
        const std::uint32_t scale = format == PixelFormat::uyvy422 ? 1 : 4;
        for (const auto luma : lumaLevels) {
            for (const auto chroma : chromaLevels) {
                SCOPED_TRACE(testing::Message()
                             << "format " << int(format) << ", Y' " << luma.code << ", Cb and Cr " << chroma.code);
                const YcbcrPixel p{luma.code * scale, chroma.code * scale, chroma.code * scale};
                const std::vector<YcbcrPixel> picture(std::size_t{w} * h, p);
                const Bytes source = format == PixelFormat::uyvy422 ? packUyvy(picture) : packTenBit(picture, w, h);
                const Scopes s = render(format, source, w, h, 2);
                // The expected rows come from the 8-bit code for both formats, so the ten-bit
                // picture has to land on the same rows as the 8-bit one.
                const int lumaRow = geo::waveformCodeRow(geo::WaveformKind::luma, luma.code);
                const int chromaRow = geo::waveformCodeRow(yuvParade, chroma.code);
                const auto lumaLit = lit(s.waveforms[wfLuma], kWaveformW);
                // lit() returns no pixel twice, so this count together with the single row checked
                // below means that each column is lit exactly once.
                ASSERT_EQ(lumaLit.size(), std::size_t{kWaveformW}) << "one lit pixel per column";
                for (Pixel px : lumaLit) {
                    ASSERT_EQ(px.y, lumaRow) << "column " << px.x;
                }
                const auto parade = lit(s.waveforms[wfYuvParade], kWaveformW);
                ASSERT_EQ(parade.size(), std::size_t{3 * geo::kParadeThirdWidth});
                for (Pixel px : parade) {
                    // The first third is luma, the other two are Cb and Cr. Both chroma components
                    // carry the same code in this picture, so one expected row serves both thirds.
                    ASSERT_EQ(px.y, inThird(0, px.x) ? lumaRow : chromaRow) << "column " << px.x;
                }
                for (geo::WaveformScale sc : scales) {
                    SCOPED_TRACE(testing::Message() << "scale " << int(sc));
                    // Goes the way a graticule painter would: from the code to the value on the
                    // scale, from the value to a line position, then to the pixel row. The
                    // component is passed to both steps, so each must treat it in the same way for
                    // the row to match.
                    const auto valueRow = [&](geo::WaveformKind kind, int code, geo::YuvComponent c) {
                        return drawnRow(
                            geo::graticuleValueRow(kind, sc, geo::graticuleValueOfCode(kind, sc, code, c), c));
                    };
                    EXPECT_EQ(valueRow(geo::WaveformKind::luma, luma.code, geo::YuvComponent::luma), lumaRow);
                    EXPECT_EQ(valueRow(yuvParade, luma.code, geo::YuvComponent::luma), lumaRow);
                    EXPECT_EQ(valueRow(yuvParade, chroma.code, geo::YuvComponent::cb), chromaRow);
                    EXPECT_EQ(valueRow(yuvParade, chroma.code, geo::YuvComponent::cr), chromaRow);
                }
                const geo::WaveformScale percent = geo::WaveformScale::percentage;
                // Code 128 has no luma line on the percent scale, so its row is checked only
                // through valueRow above.
                if (luma.line >= 0) {
                    EXPECT_EQ(drawnRow(geo::graticuleLineRow(geo::WaveformKind::luma, percent, luma.line)), lumaRow);
                    EXPECT_EQ(drawnRow(geo::graticuleLineRow(yuvParade, percent, luma.line)), lumaRow);
                }
                EXPECT_EQ(drawnRow(geo::graticuleLineRow(yuvParade, percent, chroma.line, geo::YuvComponent::cb)),
                          chromaRow);
            }
        }
    }
}

// Equal R, G and B put the three overlaid traces on a single row, which is why the overlay holds
// one lit pixel per column. The parade shows the same row in each of its thirds. Each code is
// rendered in all three colour spaces, and the expected rows do not depend on the space.
TEST(ScopeTraces, flatRgbFieldsLieOnTheirGraticuleLines)
{
    REQUIRE_HARNESS();
    const std::uint32_t w = 640, h = 16;
    for (std::uint32_t cs : kColorSpaces) {
        for (int code : kFlatCodes) {
            SCOPED_TRACE(testing::Message() << "colour space " << cs << ", code " << code);
            const Scopes s = render(PixelFormat::rgba8888,
                                    rgbaFrame(w, h,
                                              [&](auto, auto) {
                                                  return std::array<int, 3>{code, code, code};
                                              }),
                                    w, h, cs);
            const auto overlay = lit(s.waveforms[wfRgb], kWaveformW);
            const auto parade = lit(s.waveforms[wfRgbParade], kWaveformW);
            const auto blacks = lit(s.waveforms[wfRgbBlacks], kWaveformW);
            // Besides the count, this guarantees that overlay[0] exists for the line check below.
            ASSERT_EQ(overlay.size(), std::size_t{kWaveformW});
            ASSERT_EQ(parade.size(), std::size_t{3 * geo::kParadeThirdWidth});
            // Black and 100 % white lie on the percent scale's bottom and top lines.
            const geo::WaveformScale percent = geo::WaveformScale::percentage;
            for (geo::WaveformKind kind : {geo::WaveformKind::rgbOverlayed, geo::WaveformKind::rgbParade}) {
                if (code == 0 || code == 255) {
                    EXPECT_EQ(drawnRow(geo::graticuleLineRow(kind, percent, code == 0 ? 10 : 0)), overlay[0].y);
                }
            }
            for (geo::WaveformScale scale : scales) {
                const auto lineOf = [&](geo::WaveformKind kind) {
                    return geo::graticuleValueRow(kind, scale, geo::graticuleValueOfCode(kind, scale, code));
                };
                for (Pixel p : overlay) {
                    ASSERT_EQ(p.y, drawnRow(lineOf(geo::WaveformKind::rgbOverlayed)));
                }
                for (Pixel p : parade) {
                    ASSERT_EQ(p.y, drawnRow(lineOf(geo::WaveformKind::rgbParade)));
                }
                // For 128, 235 and 255 this list is empty and the loop checks nothing. The size
                // check after the scales is what tells a rightly empty image from a lost trace.
                for (Pixel p : blacks) {
                    ASSERT_EQ(p.y, drawnRow(lineOf(geo::WaveformKind::rgbBlackLevel)))
                        << "black level, scale " << int(scale);
                }
            }
            // Codes above 38.4 fall off the top of the black-level image.
            EXPECT_EQ(blacks.size(), code <= 38 ? std::size_t{kWaveformW} : 0u);
        }
    }
}

// Compares the exact sets of lit pixels with sets computed from the geometry functions, so a
// missing pixel and a stray one both fail. Flat fields cannot show a wrong column mapping, but
// here each frame column has its own levels.
TEST(ScopeTraces, rampColumnsFollowTheFrameColumnsAndTheParadeThirds)
{
    REQUIRE_HARNESS();
    for (std::uint32_t w : {1000u, 333u, 1920u}) {
        SCOPED_TRACE(testing::Message() << "width " << w);
        const std::uint32_t h = 4;
        // Integer division rounds down but still reaches both ends: x = 0 gives 0 and x = w - 1
        // gives 255. At width 333, x = 166 gives 166 * 255 / 332 = 127.
        const auto level = [w](std::uint32_t x) { return static_cast<int>(x * 255 / (w - 1)); };
        // Red ramps up, green is flat, blue ramps down: each parade third shows its own.
        const Scopes s = render(PixelFormat::rgba8888,
                                rgbaFrame(w, h,
                                          [&](std::uint32_t x, auto) {
                                              return std::array<int, 3>{level(x), 100, 255 - level(x)};
                                          }),
                                w, h, 2);
        // Several frame columns can fall on the same waveform column and row, and the sets fold
        // such repeats into one pixel, as lit() does.
        std::set<Pixel> overlay, parade;
        for (std::uint32_t x = 0; x < w; ++x) {
            const int codes[3] = {level(x), 100, 255 - level(x)};
            // k is the component in the order red, green, blue. The overlay puts all three codes
            // into one column, while the parade moves each into its own third.
            for (int k = 0; k < 3; ++k) {
                overlay.insert({geo::waveformColumn(x, w), geo::waveformRow(codes[k])});
                parade.insert({geo::paradeColumn(k, x, w), geo::waveformRow(codes[k])});
                // Checks the geometry function itself: a column outside its third would otherwise
                // go into the expected set unnoticed.
                ASSERT_TRUE(inThird(k, geo::paradeColumn(k, x, w)));
            }
        }
        const auto gotOverlay = lit(s.waveforms[wfRgb], kWaveformW);
        const auto gotParade = lit(s.waveforms[wfRgbParade], kWaveformW);
        EXPECT_EQ(std::set<Pixel>(gotOverlay.begin(), gotOverlay.end()), overlay);
        EXPECT_EQ(std::set<Pixel>(gotParade.begin(), gotParade.end()), parade);
    }
}

// One flat colour of a bar picture as 8-bit R'G'B'. The name serves only the failure messages.
struct Bar {
    const char* name;
    int r, g, b;
};

constexpr Bar bars100[] = {{"red", 255, 0, 0},    {"magenta", 255, 0, 255}, {"blue", 0, 0, 255},
                           {"cyan", 0, 255, 255}, {"green", 0, 255, 0},     {"yellow", 255, 255, 0}};

// Scales the full bars and rounds each component to the nearest code: 255 * 0.75 = 191.25 becomes
// 191, the level of the "red 75 %" case further down.
std::vector<Bar> barsAt(double fraction)
{
    std::vector<Bar> out;
    for (const Bar& b : bars100) {
        out.push_back({b.name, static_cast<int>(std::lround(b.r * fraction)),
                       static_cast<int>(std::lround(b.g * fraction)), static_cast<int>(std::lround(b.b * fraction))});
    }
    return out;
}

// Splits the width evenly among the bars, which must not be empty. With six bars in 600 columns, x
// = 99 still gives bar 0, x = 100 gives bar 1 and x = 599 gives bar 5.
Bytes barFrame(const std::vector<Bar>& bars, std::uint32_t w, std::uint32_t h)
{
    return rgbaFrame(w, h, [&](std::uint32_t x, auto) {
        const Bar& b = bars[x * bars.size() / w];
        return std::array<int, 3>{b.r, b.g, b.b};
    });
}

// Checks both directions: each bar has a lit pixel at its target, and each lit pixel belongs to
// some bar. The targets are computed from the rounded codes that went into the frame, so rounding
// 75 % to 191 does not shift them against the trace.
TEST(ScopeTraces, colourBarsLandOnTheirVectorscopeTargets)
{
    REQUIRE_HARNESS();
    const std::uint32_t w = 600, h = 8;
    for (std::uint32_t cs : kColorSpaces) {
        for (double fraction : {1.0, 0.75}) {
            SCOPED_TRACE(testing::Message() << "colour space " << cs << ", bars at " << fraction);
            const std::vector<Bar> bars = barsAt(fraction);
            const Scopes s = render(PixelFormat::rgba8888, barFrame(bars, w, h), w, h, cs);
            const auto vector = lit(s.squares[scVector], kScopeN);
            for (const Bar& b : bars) {
                const geo::Point target = geo::vectorscopePoint(b.r, b.g, b.b, static_cast<geo::ColorSpace>(cs));
                // A tolerance of 0.5 per axis means that the pixel holding the target must itself
                // be lit; a neighbour does not count unless the target lies on their shared edge.
                const bool hit =
                    std::any_of(vector.begin(), vector.end(), [&](Pixel p) { return centreWithin(p, target, 0.5); });
                EXPECT_TRUE(hit) << b.name << " target (" << target.x << ", " << target.y << ")";
            }
            // The frame holds only the flat bar colours, with no blended columns between them, so
            // nothing may be lit away from the targets.
            for (Pixel p : vector) {
                const bool nearSome = std::any_of(bars.begin(), bars.end(), [&](const Bar& b) {
                    return centreWithin(p, geo::vectorscopePoint(b.r, b.g, b.b, static_cast<geo::ColorSpace>(cs)), 0.5);
                });
                EXPECT_TRUE(nearSome) << "stray pixel (" << p.x << ", " << p.y << ")";
            }
        }
    }
}

// Needs no harness, since it calls the geometry function alone. It pins by number the function
// from which the bar test takes its targets; without it, a shared error in kernel and geometry
// could pass there.
TEST(ScopeTraces, vectorscopeTargetsOfTheGraticuleAreTheKnownPoints)
{
    struct Case {
        geo::ColorSpace space;
        Bar bar;
        geo::Point expected;
    };
    // The points fit x = 128.5 + 224 * Cb and y = 127.5 - 224 * Cr, with Cb and Cr from -0.5 to
    // 0.5. BT.709 red has Cb = -0.1146 and Cr = 0.5, which gives 102.84 and 15.50. In BT.601 only
    // its x moves, because full red reaches the largest Cr in both spaces.
    const Case cases[] = {
        {geo::ColorSpace::bt709, {"red", 255, 0, 0}, {102.84, 15.50}},
        {geo::ColorSpace::bt709, {"blue", 0, 0, 255}, {240.50, 137.77}},
        {geo::ColorSpace::bt709, {"red 75 %", 191, 0, 0}, {109.28, 43.61}},
        {geo::ColorSpace::bt601, {"red", 255, 0, 0}, {90.70, 15.50}},
    };
    for (const Case& c : cases) {
        const geo::Point p = geo::vectorscopePoint(c.bar.r, c.bar.g, c.bar.b, c.space);
        // The expected values are rounded to two decimals and so can be off by up to 0.005; 0.006
        // leaves just a little more than that.
        EXPECT_NEAR(p.x, c.expected.x, 0.006) << c.bar.name;
        EXPECT_NEAR(p.y, c.expected.y, 0.006) << c.bar.name;
    }
}

TEST(ScopeTraces, primariesAndGreysLandOnTheChromaticityTriangleAndWhitePoint)
{
    REQUIRE_HARNESS();
    for (std::uint32_t cs : kColorSpaces) {
        SCOPED_TRACE(testing::Message() << "colour space " << cs);
        const geo::Primaries p = geo::primaries(static_cast<geo::ColorSpace>(cs));
        struct Patch {
            std::array<int, 3> rgb;
            geo::Chromaticity target;
        };
        // Chromaticity does not depend on brightness, so half red must land where full red does,
        // and the three greys must all land on the white point.
        const Patch patches[] = {{{255, 0, 0}, p.red},       {{0, 255, 0}, p.green},   {{0, 0, 255}, p.blue},
                                 {{128, 0, 0}, p.red},       {{32, 32, 32}, geo::d65}, {{128, 128, 128}, geo::d65},
                                 {{255, 255, 255}, geo::d65}};
        for (const Patch& patch : patches) {
            const std::uint32_t w = 64, h = 4;
            const Scopes s =
                render(PixelFormat::rgba8888, rgbaFrame(w, h, [&](auto, auto) { return patch.rgb; }), w, h, cs);
            const auto chroma = lit(s.squares[scChroma], kScopeN);
            // A flat field has a single chromaticity and may light one pixel only. The assertion
            // also protects the chroma[0] accesses below.
            ASSERT_EQ(chroma.size(), 1u) << patch.rgb[0] << " " << patch.rgb[1] << " " << patch.rgb[2];
            // Twice the vectorscope's tolerance: the lit pixel may be the one holding the target
            // or one next to it.
            EXPECT_TRUE(centreWithin(chroma[0], geo::chromaticityPoint(patch.target), 1.0))
                << "lit (" << chroma[0].x << ", " << chroma[0].y << ") for " << patch.rgb[0] << " " << patch.rgb[1]
                << " " << patch.rgb[2];
        }
        // Black has no chromaticity.
        const Scopes black = render(PixelFormat::rgba8888,
                                    rgbaFrame(64, 4,
                                              [](auto, auto) {
                                                  return std::array<int, 3>{0, 0, 0};
                                              }),
                                    64, 4, cs);
        // For black, X + Y + Z is 0, so the division that yields x and y has no result and the
        // image must stay empty.
        EXPECT_TRUE(lit(black.squares[scChroma], kScopeN).empty());
    }
}

TEST(ScopeTraces, diamondCornersAreHitByTheirColours)
{
    REQUIRE_HARNESS();
    struct Case {
        const char* name;
        std::array<int, 3> rgb;
        std::vector<Pixel> expected;
    };
    // Each colour is plotted twice, once in the upper and once in the lower diamond, which meet at
    // black in (128, 128). The table shows green to the left in both, blue to the right in the
    // upper and red to the right in the lower one. Red has neither green nor blue, so its upper
    // point is the centre; black gives the centre twice and therefore has one entry.
    const Case cases[] = {
        {"green", {0, 255, 0}, {{0, 64}, {0, 192}}},        {"blue", {0, 0, 255}, {{255, 64}, {128, 128}}},
        {"red", {255, 0, 0}, {{128, 128}, {255, 192}}},     {"black", {0, 0, 0}, {{128, 128}}},
        {"white", {255, 255, 255}, {{127, 0}, {127, 255}}},
    };
    for (const Case& c : cases) {
        const std::uint32_t w = 64, h = 4;
        const Scopes s = render(PixelFormat::rgba8888, rgbaFrame(w, h, [&](auto, auto) { return c.rgb; }), w, h, 2);
        const auto got = lit(s.squares[scDiamond], kScopeN);
        // The comparison is exact, with no tolerance, and the sets make the order of the expected
        // pixels irrelevant.
        EXPECT_EQ(std::set<Pixel>(got.begin(), got.end()), std::set<Pixel>(c.expected.begin(), c.expected.end()))
            << c.name;
    }
}

// One picture written in every format that holds it exactly: the same
// R'G'B' in the six RGB layouts, the same codes (chroma shared by each 2 x 2
// block, 10-bit codes four times the 8-bit ones) in the four Y'CbCr layouts.
// Each format must give the first one's converted frame, waveforms and scopes.
TEST(ScopeTraces, onePictureMeasuresTheSameInEveryFormatThatHoldsIt)
{
    REQUIRE_HARNESS();
    // Both sizes are even, so the picture divides into whole 2 x 2 chroma blocks. The width is
    // also a multiple of 48, so the ten-bit rows need no padding.
    constexpr std::uint32_t w = 192, h = 64, cs = 2;
    std::mt19937 random(48);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::array<int, 3>> rgb(std::size_t{w} * h);
    for (auto& pixel : rgb) {
        pixel = {byte(random), byte(random), byte(random)};
    }
    std::vector<YcbcrPixel> codes(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; y += 2) {
        for (std::uint32_t x = 0; x < w; x += 2) {
            // Keeps chroma within the studio range of 16 to 240; the luma below stays within 16 to
            // 235 in the same way.
            const std::uint32_t cb = 16 + byte(random) % 225, cr = 16 + byte(random) % 225;
            // These are the four pixels of one block. They share Cb and Cr because NV12 stores a
            // single pair for them; the other layouts would hold more, but then the formats could
            // not agree.
            for (std::uint32_t i : {y * w + x, y * w + x + 1, (y + 1) * w + x, (y + 1) * w + x + 1}) {
                codes[i] = {16 + static_cast<std::uint32_t>(byte(random)) % 220, cb, cr};
            }
        }
    }
    // Lays the RGB picture out: `order` gives the source byte of each of the
    // channels R, G, B, and A (255) or X (0, which the renderer ignores).
    const auto packRgb = [&](std::array<int, 4> order, int pixelBytes, bool bottomUp, std::uint8_t fourth) {
        Bytes out(std::size_t{w} * h * pixelBytes);
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                // Bottom-up output starts with the picture's last row: stored row 0 takes row 63
                // of 64.
                const auto& c = rgb[std::size_t{bottomUp ? h - 1 - y : y} * w + x];
                const std::size_t at = (std::size_t{y} * w + x) * pixelBytes;
                for (int k = 0; k < 3; ++k) {
                    // order[k] is the byte that channel k goes to. For ARGB, {1, 2, 3, 0} puts red
                    // into byte 1 and alpha into byte 0. Three-byte layouts never read the fourth
                    // entry.
                    out[at + order[k]] = static_cast<std::uint8_t>(c[k]);
                }
                if (pixelBytes == 4) {
                    out[at + order[3]] = fourth;
                }
            }
        }
        return out;
    };
    std::vector<YcbcrPixel> tenBit;
    for (const YcbcrPixel& p : codes) {
        tenBit.push_back({p.y * 4, p.cb * 4, p.cr * 4});
    }
    struct Written {
        const char* name;
        PixelFormat format;
        Bytes bytes;
    };
    // The first entry of each family is the reference for the rest. The two families hold
    // unrelated pictures and are not compared with each other.
    const std::vector<Written> families[] = {
        {{"rgba_8888", PixelFormat::rgba8888, packRgb({0, 1, 2, 3}, 4, false, 255)},
         {"bgra_8888", PixelFormat::bgra8888, packRgb({2, 1, 0, 3}, 4, false, 255)},
         {"argb_8888", PixelFormat::argb8888, packRgb({1, 2, 3, 0}, 4, false, 255)},
         {"bgrx_8888", PixelFormat::bgrx8888, packRgb({2, 1, 0, 3}, 4, false, 0)},
         {"bgr_888_inverse_y", PixelFormat::bgr888InverseY, packRgb({2, 1, 0, 0}, 3, true, 0)},
         {"rgb_888", PixelFormat::rgb888, packRgb({0, 1, 2, 0}, 3, false, 0)}},
        {{"uyvy_422", PixelFormat::uyvy422, packUyvy(codes)},
         {"yuyv_422", PixelFormat::yuyv422, packYuyv(codes)},
         {"nv12", PixelFormat::nv12, packNv12(codes, w, h)},
         {"uyvy_10bit_422", PixelFormat::uyvy10bit422, packTenBit(tenBit, w, h)}},
    };
    for (const std::vector<Written>& family : families) {
        KernelHarness& k = *KernelHarness::shared();
        const Converted first = k.convert(family.front().format, family.front().bytes, w, h, cs);
        const Scopes firstScopes = render(family.front().format, family.front().bytes, w, h, cs);
        for (const Written& written : family) {
            SCOPED_TRACE(testing::Message() << written.name << " against " << family.front().name);
            ASSERT_EQ(written.bytes.size(), frameBytes(written.format, w, h));
            // Compares the converted frame on its own before the images, so a failure shows
            // whether the conversion or a later stage differs. render() below converts the bytes
            // again for itself.
            const Converted frame = k.convert(written.format, written.bytes, w, h, cs);
            EXPECT_TRUE(agrees(first.rgba, frame.rgba, {w, 4}, 0));
            EXPECT_TRUE(agrees(first.yuv, frame.yuv, {w, 3}, 0));
            const Scopes scopes = render(written.format, written.bytes, w, h, cs);
            for (int i = 0; i < waveformImageCount; ++i) {
                EXPECT_TRUE(agrees(firstScopes.waveforms[i], scopes.waveforms[i], {kWaveformW, 4}, 0))
                    << "waveform " << i;
            }
            for (int i = 0; i < scopeImageCount; ++i) {
                EXPECT_TRUE(agrees(firstScopes.squares[i], scopes.squares[i], {kScopeN, 4}, 0)) << "scope " << i;
            }
        }
        // A picture that lit nothing would agree everywhere.
        EXPECT_FALSE(lit(firstScopes.waveforms[wfLuma], kWaveformW).empty());
        EXPECT_FALSE(lit(firstScopes.squares[scVector], kScopeN).empty());
    }
}

TEST(ScopeTraces, emptyBinsAreTransparent)
{
    REQUIRE_HARNESS();
    const Scopes s = render(PixelFormat::rgba8888, barFrame(barsAt(1.0), 600, 8), 600, 8, 2);
    for (const Bytes* image :
         {&s.waveforms[wfLuma], &s.waveforms[wfYuvParade], &s.squares[scVector], &s.squares[scDiamond]}) {
        for (std::size_t i = 0; i < image->size(); i += 4) {
            if ((*image)[i + 3] == 0) {
                // The OR is 0 only if red, green and blue are all 0, so one comparison covers the
                // three channels.
                ASSERT_EQ((*image)[i] | (*image)[i + 1] | (*image)[i + 2], 0) << "pixel " << i / 4;
            }
        }
        // Fewer than a quarter of the pixels may be lit, which also proves that the loop above met
        // transparent pixels. The image's byte count tells a square scope from a waveform and so
        // picks the width.
        EXPECT_LT(lit(*image, image->size() == kScopeCounters * 4 ? kScopeN : kWaveformW).size(),
                  image->size() / 4 / 4);
    }
}

} // namespace
} // namespace qrw::reference
