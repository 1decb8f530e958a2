// Every kernel against its CPU reference, on seeded random frames whose sizes
// exercise the work-size rounding (odd widths, heights that are not a
// multiple of 256, frames narrower than the waveform).

#include "renderer/image_compare.h"
#include "renderer/kernel_harness.h"
#include "renderer/kernel_reference.h"
#include "renderer/packed_frames.h"
#include "kernel_names.h"
#include "views/geometry/scope_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace qrw::reference {
namespace {

namespace geo = qrw::geometry;

KernelHarness& harness()
{
    KernelHarness* h = KernelHarness::shared();
    if (!h) {
        throw std::runtime_error(KernelHarness::why());
    }
    return *h;
}

#define REQUIRE_HARNESS()                                                                                              \
    if (!KernelHarness::shared())                                                                                      \
    GTEST_SKIP() << KernelHarness::why()

using FrameSize = std::pair<std::uint32_t, std::uint32_t>;

// CI runs these tests once more on Oclgrind, a strict but slow simulator,
// with QRW_KERNEL_TEST_FRAMES=small: the costliest frames there give way to
// small ones that keep each case's point (odd sizes, more than one band of
// 256 rows, masks clipped at every side).
bool smallFrames()
{
    const char* v = std::getenv("QRW_KERNEL_TEST_FRAMES");
    return v != nullptr && std::string_view(v) == "small";
}

template <std::size_t N, std::size_t M>
std::span<const FrameSize> frameSizes(const FrameSize (&full)[N], const FrameSize (&small)[M])
{
    if (smallFrames()) {
        return small;
    }
    return full;
}

Bytes randomBytes(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes b(n);
    for (auto& v : b) {
        v = static_cast<std::uint8_t>(byte(rng));
    }
    return b;
}

// A frame with smooth areas (so runs of equal bins occur) and noise.
Bytes patchyRgba(std::uint32_t w, std::uint32_t h, std::uint32_t seed)
{
    Bytes noise = randomBytes(std::size_t{w} * h * 4, seed);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t i = (std::size_t{y} * w + x) * 4;
            if ((x / 37 + y / 11) % 2 == 0) {
                noise[i] = static_cast<std::uint8_t>(x * 255 / std::max(w - 1, 1u));
                noise[i + 1] = static_cast<std::uint8_t>(y * 7);
                noise[i + 2] = 40;
            }
            noise[i + 3] = 255;
        }
    }
    return noise;
}

struct ConvertCase {
    PixelFormat format;
    std::uint32_t colorSpace;
    std::size_t bytesPerPixel;
};

TEST(ConvertKernels, matchTheirReferenceOnEveryFormatAndColourSpace)
{
    REQUIRE_HARNESS();
    const ConvertCase cases[] = {
        {PixelFormat::rgba8888, 1, 4},     {PixelFormat::bgra8888, 2, 4},       {PixelFormat::argb8888, 3, 4},
        {PixelFormat::bgrx8888, 2, 4},     {PixelFormat::bgr888InverseY, 1, 3}, {PixelFormat::rgb888, 3, 3},
        {PixelFormat::uyvy422, 1, 2},      {PixelFormat::uyvy422, 2, 2},        {PixelFormat::uyvy422, 3, 2},
        {PixelFormat::yuyv422, 2, 2},      {PixelFormat::nv12, 2, 0},           {PixelFormat::uyvy10bit422, 3, 0},
        {PixelFormat::uyvy10bit422, 1, 0},
    };
    // Work items may take several pixels each, and groups the pixels of
    // several groups: widths and work groups that are not a multiple of that
    // count, and a frame of many one-item groups (group 0 is the device's choice).
    const struct {
        std::uint32_t w, h;
        std::size_t group;
    } sizes[] = {{97, 13, 0}, {97, 13, 13}, {97, 13, 97}, {97, 13, 1}, {64, 3, 0},
                 {64, 3, 12}, {1283, 3, 0}, {1, 1, 0},    {3, 1, 0},   {3, 1, 1}};
    for (const ConvertCase& c : cases) {
        for (auto [w, h, group] : sizes) {
            SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(c.format) << " colour space "
                                            << c.colorSpace << " size " << w << "x" << h << " group " << group);
            const Bytes source = randomBytes(frameBytes(c.format, w, h), 7 * w + static_cast<std::uint32_t>(c.format));
            const Converted cpu = convert(c.format, source, w, h, c.colorSpace);
            const Converted gpu = harness().convert(c.format, source, w, h, c.colorSpace, group);
            EXPECT_TRUE(agrees(cpu.rgba, gpu.rgba, {w, 4}, 0, source, c.bytesPerPixel));
            EXPECT_TRUE(agrees(cpu.yuv, gpu.yuv, {w, 3}, 0, source, c.bytesPerPixel));
        }
    }
}

TEST(ConvertKernels, keepStudioLevelsOfGreysExactly)
{
    REQUIRE_HARNESS();
    // Full-range grey g must become studio luma 16 + 219 g / 255 and neutral chroma.
    Bytes source;
    for (int g = 0; g < 256; ++g) {
        source.insert(source.end(),
                      {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g), 255});
    }
    for (std::uint32_t cs : {1u, 2u, 3u}) {
        const Converted gpu = harness().convert(PixelFormat::rgba8888, source, 256, 1, cs);
        for (int g = 0; g < 256; ++g) {
            const long expected = std::lround(16.0 + 219.0 * g / 255.0);
            ASSERT_EQ(gpu.yuv[g * 3], expected) << "grey " << g << " colour space " << cs;
            ASSERT_EQ(gpu.yuv[g * 3 + 1], 128) << "grey " << g;
            ASSERT_EQ(gpu.yuv[g * 3 + 2], 128) << "grey " << g;
        }
    }
}

// The 8-bit code that a 10-bit code names: the nearest to a quarter of it,
// halves up, at most 255.
std::uint32_t eightBitCodeOf(std::uint32_t tenBit)
{
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(std::lround(tenBit / 4.0)), 255);
}

TEST(TenBitFrames, everyCodeBecomesTheNearestEightBitCode)
{
    REQUIRE_HARNESS();
    // Y' runs through all 1024 codes in each row; Cb and Cr through all of
    // them across the two rows.
    constexpr std::uint32_t w = 1024, h = 2;
    std::vector<YcbcrPixel> picture;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t pair = x / 2;
            picture.push_back({x, 2 * pair + y, 2 * pair + 1 - y});
        }
    }
    const Converted gpu = harness().convert(PixelFormat::uyvy10bit422, packTenBit(picture, w, h), w, h, 2);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const YcbcrPixel& p = picture[i];
        ASSERT_EQ(gpu.yuv[i * 3], eightBitCodeOf(p.y)) << "Y' " << p.y;
        ASSERT_EQ(gpu.yuv[i * 3 + 1], eightBitCodeOf(p.cb)) << "Cb " << p.cb;
        ASSERT_EQ(gpu.yuv[i * 3 + 2], eightBitCodeOf(p.cr)) << "Cr " << p.cr;
    }
}

// Colour bars at 75 % and 100 % amplitude with the 10-bit codes of their
// colour space (luma 64 to 940, colour differences 64 to 960 about 512), and
// the same bars in 8 bits: every scope must show the same picture.
TEST(TenBitFrames, barsMeasureAsTheSameBarsInEightBits)
{
    REQUIRE_HARNESS();
    struct Rgb {
        const char* name;
        int r, g, b;
    };
    const Rgb bars[] = {{"white", 1, 1, 1},   {"yellow", 1, 1, 0}, {"cyan", 0, 1, 1}, {"green", 0, 1, 0},
                        {"magenta", 1, 0, 1}, {"red", 1, 0, 0},    {"blue", 0, 0, 1}, {"black", 0, 0, 0}};
    // Bars of whole 6-pixel groups.
    constexpr std::uint32_t barWidth = 72, w = 8 * barWidth, h = 8;
    const struct {
        std::uint32_t cs;
        double kr, kb;
    } spaces[] = {{2, 0.2126, 0.0722}, {3, 0.2627, 0.0593}};
    for (const auto& space : spaces) {
        for (double amplitude : {0.75, 1.0}) {
            SCOPED_TRACE(testing::Message() << "colour space " << space.cs << ", bars at " << amplitude);
            std::vector<YcbcrPixel> ten, eight;
            for (std::uint32_t i = 0; i < std::size_t{w} * h; ++i) {
                const Rgb& bar = bars[(i % w) / barWidth];
                const double r = bar.r * amplitude, g = bar.g * amplitude, b = bar.b * amplitude;
                const double luma = space.kr * r + (1.0 - space.kr - space.kb) * g + space.kb * b;
                const YcbcrPixel p{
                    static_cast<std::uint32_t>(std::lround(64.0 + 876.0 * luma)),
                    static_cast<std::uint32_t>(std::lround(512.0 + 448.0 * (b - luma) / (1.0 - space.kb))),
                    static_cast<std::uint32_t>(std::lround(512.0 + 448.0 * (r - luma) / (1.0 - space.kr)))};
                ten.push_back(p);
                eight.push_back({eightBitCodeOf(p.y), eightBitCodeOf(p.cb), eightBitCodeOf(p.cr)});
            }
            // The scopes follow from the converted frames; the strict run,
            // minutes a render, draws them for one case only.
            const bool drawScopes = !smallFrames() || (space.cs == 3 && amplitude == 0.75);
            const auto scopes = [&](PixelFormat format, const Bytes& source) {
                KernelHarness& k = harness();
                const Converted frame = k.convert(format, source, w, h, space.cs);
                if (!drawScopes) {
                    return std::make_tuple(frame, WaveformImages{}, ScopeImages{});
                }
                const float gain = waveformGain(h);
                const WaveformImages waveforms =
                    k.createWaveformImages(k.accumulateWaveforms(frame, w, h, {}), w, space.cs, gain);
                const ScopeImages squares = k.createScopeImages(k.accumulateUvScope(frame, w, h, {}),
                                                                k.accumulateXyzScope(frame, w, h, {}, space.cs),
                                                                k.accumulateDiamondScope(frame, w, h, {}), w, gain);
                return std::make_tuple(frame, waveforms, squares);
            };
            const auto [frame10, waveforms10, squares10] = scopes(PixelFormat::uyvy10bit422, packTenBit(ten, w, h));
            const auto [frame8, waveforms8, squares8] = scopes(PixelFormat::uyvy422, packUyvy(eight));
            EXPECT_TRUE(agrees(frame8.rgba, frame10.rgba, {w, 4}, 0));
            EXPECT_TRUE(agrees(frame8.yuv, frame10.yuv, {w, 3}, 0));
            for (int i = 0; i < waveformImageCount; ++i) {
                EXPECT_TRUE(agrees(waveforms8[i], waveforms10[i], {kWaveformW, 4}, 0)) << "waveform " << i;
            }
            for (int i = 0; i < scopeImageCount; ++i) {
                EXPECT_TRUE(agrees(squares8[i], squares10[i], {kScopeN, 4}, 0)) << "scope " << i;
            }
            // Each bar decodes to its own R'G'B': 0 and 75 % or 100 % of 255.
            for (std::uint32_t x = barWidth / 2; x < w; x += barWidth) {
                const Rgb& bar = bars[x / barWidth];
                const int expected[3] = {bar.r, bar.g, bar.b};
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(frame10.rgba[x * 4 + c], std::lround(expected[c] * amplitude * 255.0), 1)
                        << bar.name << " channel " << c;
                }
            }
        }
    }
}

struct MaskCase {
    const char* name;
    MaskRect mask;
};

const MaskCase maskCases[] = {
    {"off", {}},
    {"inside", {true, 100, 20, 300, 50}},
    {"over the top-left corner", {true, -50, -30, 120, 60}},
    {"past the right and bottom", {true, 900, 250, 400, 400}},
    // The same two within the small frames of the strict run.
    {"inside a small frame", {true, 3, 2, 90, 30}},
    {"past the right and bottom of a small frame", {true, 40, 10, 200, 100}},
    {"empty", {true, 10, 10, 0, 10}},
    {"negative size", {true, 10, 10, -5, 10}},
    {"wider than any int",
     {true, std::numeric_limits<std::int32_t>::max() - 2, 0, std::numeric_limits<std::int32_t>::max(), 300}},
    {"whole frame and beyond",
     {true, -1000, -1000, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()}},
};

TEST(WaveformKernels, countEveryPixelOnceWithinTheClippedMask)
{
    REQUIRE_HARNESS();
    const FrameSize full[] = {{1000, 300}, {300, 40}, {580, 256}};
    const FrameSize small[] = {{97, 33}, {61, 300}};
    for (auto [w, h] : frameSizes(full, small)) {
        const Converted frame = convert(PixelFormat::rgba8888, patchyRgba(w, h, w + h), w, h, 2);
        for (const MaskCase& m : maskCases) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << ", mask " << m.name);
            const WaveformAccumulators cpu = accumulateWaveforms(frame, w, h, m.mask);
            const WaveformAccumulators gpu = harness().accumulateWaveforms(frame, w, h, m.mask);
            EXPECT_TRUE(agrees(cpu.rgb, gpu.rgb, {kWaveformW, 3}, 0));
            EXPECT_TRUE(agrees(cpu.yuv, gpu.yuv, {kWaveformW, 3}, 0));
        }
    }
}

// The render counts only the components of the waveforms asked for: those
// counts are exact, and the (cleared) counters of the others stay zero.
TEST(WaveformKernels, countOnlyTheComponentsAskedForAndZeroTheRest)
{
    REQUIRE_HARNESS();
    using renderer::kCountChroma;
    using renderer::kCountLuma;
    using renderer::kCountRgb;
    const std::uint32_t sets[] = {kCountRgb | kCountLuma, kCountRgb, kCountLuma, kCountLuma | kCountChroma, 0};
    const FrameSize full[] = {{1000, 300}};
    const FrameSize small[] = {{97, 33}};
    for (auto [w, h] : frameSizes(full, small)) {
        const Converted frame = convert(PixelFormat::rgba8888, patchyRgba(w, h, w * h), w, h, 2);
        for (const MaskRect& mask : {MaskRect{}, maskCases[1].mask}) {
            WaveformAccumulators all = accumulateWaveforms(frame, w, h, mask);
            for (const std::uint32_t counted : sets) {
                SCOPED_TRACE(testing::Message()
                             << w << "x" << h << ", mask " << mask.active << ", components " << counted);
                WaveformAccumulators expected = all;
                for (std::size_t i = 0; i < kWaveformCounters; ++i) {
                    if ((counted & kCountRgb) == 0)
                        expected.rgb[i] = 0;
                    if ((counted & (i % 3 == 0 ? kCountLuma : kCountChroma)) == 0)
                        expected.yuv[i] = 0;
                }
                const WaveformAccumulators got = harness().accumulateWaveforms(frame, w, h, mask, counted);
                EXPECT_TRUE(agrees(expected.rgb, got.rgb, {kWaveformW, 3}, 0));
                EXPECT_TRUE(agrees(expected.yuv, got.yuv, {kWaveformW, 3}, 0));
            }
        }
    }
}

TEST(WaveformKernels, imagesMatchTheirReference)
{
    REQUIRE_HARNESS();
    const FrameSize full[] = {{1000, 300}, {300, 40}};
    const FrameSize small[] = {{97, 33}};
    for (auto [w, h] : frameSizes(full, small)) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const Converted frame = convert(PixelFormat::rgba8888, patchyRgba(w, h, 3), w, h, 1);
        const WaveformAccumulators acc = accumulateWaveforms(frame, w, h, {});
        const WaveformImages cpu = createWaveformImages(acc, w, waveformGain(h));
        const WaveformImages gpu = harness().createWaveformImages(acc, w, 1, waveformGain(h));
        const char* names[] = {"luma", "rgb", "rgb parade", "rgb blacks", "yuv parade"};
        for (int i = 0; i < waveformImageCount; ++i) {
            EXPECT_TRUE(agrees(cpu[i], gpu[i], {kWaveformW, 4}, 0)) << names[i];
        }
    }
}

// Trace levels are clamped to 1 and to a floor of 1/64, and the images skip
// runs of empty bins: sparse counts in a few rows (lit blocks of eight bins
// between empty ones, lone lit bins, the blocks that straddle two parade
// parts, the last columns, a black-level row) with counts on both sides of
// both clamps, for a common frame and for one so wide that a single pixel
// sits at the floor.
struct ClampCase {
    const char* name;
    std::uint32_t frameWidth;
    float gain;
};

const ClampCase clampCases[] = {
    {"1080p", 1920, waveformGain(1080)},
    {"100 frame columns per image column", 58000, 10.0f},
};

// Counts around those whose level 1 + n * gain / perColumn reaches the
// floor's and the top's (2^(10/64) and 2^10), for image columns that gather
// each number of waveform columns given.
Counters countsAtTheClamps(const ClampCase& c, std::initializer_list<int> spans)
{
    Counters counts = {1, 2, 3};
    for (int span : spans) {
        const double perColumn = std::max(static_cast<double>(c.frameWidth) * span / kWaveformW, 1.0);
        for (double level : {std::exp2(10.0 / 64.0), 1024.0}) {
            const double n = (level - 1.0) * perColumn / c.gain;
            for (double d = -2.0; d <= 2.0; d += 1.0) {
                counts.push_back(static_cast<std::uint32_t>(std::max(1.0, std::floor(n) + d)));
            }
        }
    }
    return counts;
}

// Whether bin x of a sparse row is lit.
bool sparseLit(int x, int width)
{
    const bool straddling = (x >= 188 && x < 200) || (x >= 380 && x < 392);
    return (x / 8) % 3 == 0 || x % 24 == 13 || straddling || x >= width - 4;
}

TEST(WaveformKernels, imagesOfSparseCountsAtTheClampsMatchTheirReference)
{
    REQUIRE_HARNESS();
    const char* names[] = {"luma", "rgb", "rgb parade", "rgb blacks", "yuv parade"};
    for (const ClampCase& c : clampCases) {
        SCOPED_TRACE(c.name);
        // Waveform columns gather one, parade columns three or four.
        const Counters counts = countsAtTheClamps(c, {1, 3, 4});
        WaveformAccumulators acc{Counters(kWaveformCounters), Counters(kWaveformCounters)};
        std::size_t next = 0;
        // Row 254 holds code 1, drawn in the black-level image on row 249.
        for (int row : {100, 254, 255}) {
            for (int x = 0; x < kWaveformW; ++x) {
                if (!sparseLit(x, kWaveformW)) {
                    continue;
                }
                const std::size_t at = (std::size_t(row) * kWaveformW + x) * 3;
                acc.rgb[at + x % 3] = counts[next++ % counts.size()];
                acc.yuv[at + (x + 1) % 3] = counts[next++ % counts.size()];
            }
        }
        const WaveformImages cpu = createWaveformImages(acc, c.frameWidth, c.gain);
        const WaveformImages gpu = harness().createWaveformImages(acc, c.frameWidth, 1, c.gain);
        for (int i = 0; i < waveformImageCount; ++i) {
            EXPECT_TRUE(agrees(cpu[i], gpu[i], {kWaveformW, 4}, 0)) << names[i];
        }
    }
}

// Each parade component keeps to its own third: a flat field lights one row
// per column, the row of that third's component, and the columns at both
// ends and between the thirds stay dark.
TEST(WaveformKernels, paradeThirdsMeetOnlyAtDarkSeparators)
{
    REQUIRE_HARNESS();
    const std::uint32_t w = 1000, h = 4;
    Bytes flat;
    for (std::uint32_t i = 0; i < w * h; ++i) {
        flat.insert(flat.end(), {200, 100, 40, 255});
    }
    const Converted frame = harness().convert(PixelFormat::rgba8888, flat, w, h, 2);
    const WaveformImages images =
        harness().createWaveformImages(harness().accumulateWaveforms(frame, w, h, {}), w, 2, waveformGain(h));
    const int rgb[3] = {200, 100, 40};
    const int yuv[3] = {frame.yuv[0], frame.yuv[1], frame.yuv[2]};
    const struct {
        const char* name;
        WaveformImage image;
        const int* codes;
    } parades[] = {{"rgb parade", wfRgbParade, rgb}, {"yuv parade", wfYuvParade, yuv}};
    const std::set<int> dark = {0, geo::paradeSeparatorColumn(1), geo::paradeSeparatorColumn(2), kWaveformW - 1};
    for (const auto& parade : parades) {
        SCOPED_TRACE(parade.name);
        for (int x = 0; x < kWaveformW; ++x) {
            std::vector<int> rows;
            for (int y = 0; y < kWaveformH; ++y) {
                if (images[parade.image][(std::size_t(y) * kWaveformW + x) * 4 + 3] != 0) {
                    rows.push_back(y);
                }
            }
            if (dark.count(x)) {
                EXPECT_TRUE(rows.empty()) << "column " << x << " is lit";
                continue;
            }
            const int k = x < geo::paradeSeparatorColumn(1) ? 0 : x < geo::paradeSeparatorColumn(2) ? 1 : 2;
            EXPECT_EQ(rows, std::vector<int>{geo::waveformRow(parade.codes[k])}) << "column " << x;
        }
    }
}

TEST(ScopeKernels, accumulationsMatchTheirReferenceWithinTheClippedMask)
{
    REQUIRE_HARNESS();
    const FrameSize full[] = {{1000, 300}, {100, 40}};
    const FrameSize small[] = {{97, 33}};
    for (auto [w, h] : frameSizes(full, small)) {
        for (std::uint32_t cs : {1u, 2u, 3u}) {
            const Converted frame = convert(PixelFormat::rgba8888, patchyRgba(w, h, cs), w, h, cs);
            for (const MaskCase& m : maskCases) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " colour space " << cs << ", mask " << m.name);
                EXPECT_TRUE(agrees(accumulateUvScope(frame, w, h, m.mask),
                                   harness().accumulateUvScope(frame, w, h, m.mask), {kScopeN, 1}, 0));
                EXPECT_TRUE(agrees(accumulateXyzScope(frame, w, h, m.mask, cs),
                                   harness().accumulateXyzScope(frame, w, h, m.mask, cs), {kScopeN, 1}, 0));
                EXPECT_TRUE(agrees(accumulateDiamondScope(frame, w, h, m.mask),
                                   harness().accumulateDiamondScope(frame, w, h, m.mask), {kScopeN, 1}, 0));
            }
        }
    }
}

// Flat chroma with one pixel a row off by one code in Cb (first half of the
// rows) or Cr (second half), the pixel at every column in turn: a device that
// passes stretches of unchanged chroma whole must still see each place of
// each stretch, from a window's odd start and in a row's short tail.
TEST(ScopeKernels, vectorscopeSeesOneChromaChangeAtEveryColumnOfAFlatRow)
{
    REQUIRE_HARNESS();
    constexpr std::uint32_t w = 100, h = 2 * w;
    Converted frame{Bytes(std::size_t{w} * h * 4), Bytes(std::size_t{w} * h * 3)};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &frame.yuv[(std::size_t{y} * w + x) * 3];
            p[0] = static_cast<std::uint8_t>(16 + x);
            p[1] = 90;
            p[2] = 160;
        }
        frame.yuv[(std::size_t{y} * w + y % w) * 3 + 1 + y / w] += 1;
    }
    const MaskCase masks[] = {{"off", {}}, {"from an odd column", {true, 5, 0, 90, h}}};
    for (const MaskCase& m : masks) {
        SCOPED_TRACE(m.name);
        EXPECT_TRUE(agrees(accumulateUvScope(frame, w, h, m.mask), harness().accumulateUvScope(frame, w, h, m.mask),
                           {kScopeN, 1}, 0));
    }
}

// One colour over the whole frame: every pixel lands in the same bin of each
// scope and of each waveform column, so an increment lost between work
// items or runs would show.
TEST(AccumulationKernels, aBinHitByEveryPixelCountsThemAll)
{
    REQUIRE_HARNESS();
    const FrameSize full[] = {{1283, 517}};
    const FrameSize small[] = {{97, 300}};
    const auto [w, h] = frameSizes(full, small)[0];
    Bytes flat(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < flat.size(); i += 4) {
        flat[i] = 191;
        flat[i + 1] = 64;
        flat[i + 2] = 32;
        flat[i + 3] = 255;
    }
    const Converted frame = convert(PixelFormat::rgba8888, flat, w, h, 2);
    const WaveformAccumulators cpuWaveforms = accumulateWaveforms(frame, w, h, {});
    const WaveformAccumulators waveforms = harness().accumulateWaveforms(frame, w, h, {});
    EXPECT_TRUE(agrees(cpuWaveforms.rgb, waveforms.rgb, {kWaveformW, 3}, 0));
    EXPECT_TRUE(agrees(cpuWaveforms.yuv, waveforms.yuv, {kWaveformW, 3}, 0));
    const std::uint64_t pixels = std::uint64_t{w} * h;
    const auto fullest = [](const Counters& c) { return *std::max_element(c.begin(), c.end()); };
    const auto total = [](const Counters& c) { return std::accumulate(c.begin(), c.end(), 0ull); };
    const Counters uv = harness().accumulateUvScope(frame, w, h, {});
    EXPECT_EQ(fullest(uv), pixels);
    EXPECT_EQ(uv, accumulateUvScope(frame, w, h, {}));
    const Counters xyz = harness().accumulateXyzScope(frame, w, h, {}, 2);
    EXPECT_EQ(fullest(xyz), pixels);
    EXPECT_EQ(xyz, accumulateXyzScope(frame, w, h, {}, 2));
    // The diamond counts each pixel twice, once in each half.
    const Counters diamond = harness().accumulateDiamondScope(frame, w, h, {});
    EXPECT_EQ(total(diamond), 2 * pixels);
    EXPECT_EQ(diamond, accumulateDiamondScope(frame, w, h, {}));
    EXPECT_GE(fullest(diamond), pixels);
}

TEST(ScopeKernels, imagesMatchTheirReference)
{
    REQUIRE_HARNESS();
    const std::uint32_t w = 640, h = 360;
    const Converted frame = convert(PixelFormat::rgba8888, patchyRgba(w, h, 11), w, h, 2);
    const Counters uv = accumulateUvScope(frame, w, h, {});
    const Counters xyz = accumulateXyzScope(frame, w, h, {}, 2);
    const Counters diamond = accumulateDiamondScope(frame, w, h, {});
    const ScopeImages cpu = createScopeImages(uv, xyz, diamond, w, waveformGain(h));
    const ScopeImages gpu = harness().createScopeImages(uv, xyz, diamond, w, waveformGain(h));
    for (int i = 0; i < scopeImageCount; ++i) {
        EXPECT_TRUE(agrees(cpu[i], gpu[i], {kScopeN, 4}, 0)) << "scope image " << i;
    }
}

// The source bytes of an RGBA picture in one of the RGB formats.
Bytes packRgb(PixelFormat format, const Bytes& rgba, std::uint32_t w, std::uint32_t h)
{
    Bytes out(frameBytes(format, w, h));
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        const std::size_t flipped = (h - 1 - i / w) * std::size_t{w} + i % w;
        switch (format) {
        case PixelFormat::rgba8888:
            std::copy(p, p + 4, &out[i * 4]);
            break;
        case PixelFormat::bgra8888:
        case PixelFormat::bgrx8888:
            out[i * 4] = p[2], out[i * 4 + 1] = p[1], out[i * 4 + 2] = p[0], out[i * 4 + 3] = p[3];
            break;
        case PixelFormat::argb8888:
            out[i * 4] = p[3], out[i * 4 + 1] = p[0], out[i * 4 + 2] = p[1], out[i * 4 + 3] = p[2];
            break;
        case PixelFormat::bgr888InverseY:
            out[flipped * 3] = p[2], out[flipped * 3 + 1] = p[1], out[flipped * 3 + 2] = p[0];
            break;
        default: // rgb888
            std::copy(p, p + 3, &out[i * 3]);
            break;
        }
    }
    return out;
}

bool isRgbFormat(PixelFormat format)
{
    return static_cast<std::uint32_t>(format) <= static_cast<std::uint32_t>(PixelFormat::rgb888);
}

// Every output of a matrix of frames, formats, colour spaces and looks is its
// reference's to the byte: the kernels' maths is whole-number or exactly
// rounded, so no implementation, shape or relaxed maths may move a byte or a
// bin. Among the cases are three that once came out differently on different
// implementations: an RGB pixel whose exact BT.601 Cr is 128.49999, the LUT's
// blend, and the chromaticity bins of a 97 x 33 YUYV frame in BT.2020 with
// Laplacian peaking. Frames are flat in patches (runs of one bin) and noisy
// between them.
TEST(KernelMatrix, everyOutputOfFramesFormatsColourSpacesAndLooksIsTheReferences)
{
    REQUIRE_HARNESS();
    constexpr std::uint32_t w = 97, h = 33;
    const PixelFormat formats[] = {PixelFormat::rgba8888,    PixelFormat::bgra8888,       PixelFormat::argb8888,
                                   PixelFormat::bgrx8888,    PixelFormat::bgr888InverseY, PixelFormat::rgb888,
                                   PixelFormat::uyvy422,     PixelFormat::yuyv422,        PixelFormat::nv12,
                                   PixelFormat::uyvy10bit422};
    const std::vector<float> lut = [] {
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> u(-0.1f, 1.1f);
        std::vector<float> v(5 * 5 * 5 * 3);
        for (float& f : v)
            f = u(rng);
        return v;
    }();
    const std::array<std::uint8_t, 4> halfRed{255, 0, 0, 128};
    for (const PixelFormat format : formats) {
        const auto f = static_cast<std::uint32_t>(format);
        // The images for one colour space a format (RGBA in BT.601, YUYV in
        // BT.2020); the strict run, minutes a render, takes only that one.
        const std::uint32_t imagesSpace = 1 + (2 * f + 1) % 3;
        for (std::uint32_t cs : {1u, 2u, 3u}) {
            if (smallFrames() && cs != imagesSpace) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "format " << f << " colour space " << cs);
            Bytes source;
            if (isRgbFormat(format)) {
                Bytes rgba = patchyRgba(w, h, f + cs);
                const std::uint8_t half[] = {238, 238, 231, 255};
                std::copy(std::begin(half), std::end(half), rgba.begin());
                source = packRgb(format, rgba, w, h);
            } else {
                // Noise with every other stretch of 96 bytes a copy of the first 48.
                source = randomBytes(frameBytes(format, w, h), 31 * f + cs);
                for (std::size_t i = 0; i < source.size(); ++i) {
                    if ((i / 96) % 2 == 1) {
                        source[i] = source[i % 48];
                    }
                }
            }
            KernelHarness& k = harness();
            const Converted cpu = convert(format, source, w, h, cs);
            const Converted gpu = k.convert(format, source, w, h, cs);
            EXPECT_TRUE(agrees(cpu.rgba, gpu.rgba, {w, 4}, 0));
            EXPECT_TRUE(agrees(cpu.yuv, gpu.yuv, {w, 3}, 0));

            const Counters uv = accumulateUvScope(cpu, w, h, {});
            const Counters xyz = accumulateXyzScope(cpu, w, h, {}, cs);
            const Counters diamond = accumulateDiamondScope(cpu, w, h, {});
            EXPECT_TRUE(agrees(uv, k.accumulateUvScope(gpu, w, h, {}), {kScopeN, 1}, 0));
            EXPECT_TRUE(agrees(xyz, k.accumulateXyzScope(gpu, w, h, {}, cs), {kScopeN, 1}, 0));
            EXPECT_TRUE(agrees(diamond, k.accumulateDiamondScope(gpu, w, h, {}), {kScopeN, 1}, 0));

            const std::int32_t method = (f + cs) % 2;
            Bytes picture = applyLut(cpu.rgba, w, h, lut, 5, 0.5f);
            EXPECT_TRUE(agrees(picture, k.applyLut(gpu.rgba, w, h, lut, 5, 0.5f), {w, 4}, 0, cpu.rgba, 4));
            const Bytes peaked = applyFocusPeaking(cpu.yuv, picture, w, h, 0.15f, halfRed, method, 3.0f);
            EXPECT_TRUE(agrees(peaked, k.applyFocusPeaking(gpu.yuv, picture, w, h, 0.15f, halfRed, method, 3.0f),
                               {w, 4}, 0, cpu.yuv, 3));
            EXPECT_TRUE(agrees(applyZebra(cpu.yuv, peaked, w, h, 0.5f), k.applyZebra(gpu.yuv, peaked, w, h, 0.5f),
                               {w, 4}, 0, cpu.yuv, 3));

            if (cs != imagesSpace) {
                continue;
            }
            const float gain = waveformGain(h);
            const WaveformAccumulators acc = accumulateWaveforms(cpu, w, h, {});
            const WaveformAccumulators accGpu = k.accumulateWaveforms(gpu, w, h, {});
            EXPECT_TRUE(agrees(acc.rgb, accGpu.rgb, {kWaveformW, 3}, 0));
            EXPECT_TRUE(agrees(acc.yuv, accGpu.yuv, {kWaveformW, 3}, 0));
            const WaveformImages waveforms = createWaveformImages(acc, w, gain);
            const WaveformImages waveformsGpu = k.createWaveformImages(accGpu, w, cs, gain);
            for (int i = 0; i < waveformImageCount; ++i) {
                EXPECT_TRUE(agrees(waveforms[i], waveformsGpu[i], {kWaveformW, 4}, 0)) << "waveform " << i;
            }
            const ScopeImages squares = createScopeImages(uv, xyz, diamond, w, gain);
            const ScopeImages squaresGpu = k.createScopeImages(uv, xyz, diamond, w, gain);
            for (int i = 0; i < scopeImageCount; ++i) {
                EXPECT_TRUE(agrees(squares[i], squaresGpu[i], {kScopeN, 4}, 0)) << "scope " << i;
            }
        }
    }
}

std::vector<float> identityLut(std::uint32_t size)
{
    std::vector<float> lut;
    for (std::uint32_t b = 0; b < size; ++b) {
        for (std::uint32_t g = 0; g < size; ++g) {
            for (std::uint32_t r = 0; r < size; ++r) {
                lut.insert(lut.end(), {r / float(size - 1), g / float(size - 1), b / float(size - 1)});
            }
        }
    }
    return lut;
}

TEST(LookKernels, lutIsTrilinearInCubeOrderAndBlendedByIntensity)
{
    REQUIRE_HARNESS();
    const std::uint32_t w = 67, h = 9;
    const Bytes picture = patchyRgba(w, h, 5);
    // Red fastest: a LUT that swaps red and blue shows the order.
    std::vector<float> swap = identityLut(17);
    for (std::size_t i = 0; i < swap.size(); i += 3) {
        std::swap(swap[i], swap[i + 2]);
    }
    Bytes swapped = picture;
    for (std::size_t i = 0; i < swapped.size(); i += 4) {
        std::swap(swapped[i], swapped[i + 2]);
    }
    const std::vector<float> noise = [] {
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        std::vector<float> v(5 * 5 * 5 * 3);
        for (float& f : v)
            f = u(rng);
        return v;
    }();
    struct Case {
        const char* name;
        const std::vector<float>* lut;
        std::uint32_t size;
        float intensity;
        const Bytes* expected; // null: the reference
    };
    const std::vector<float> identity2 = identityLut(2);
    const Case cases[] = {
        {"identity of 2", &identity2, 2, 1.0f, &picture},
        {"red-blue swap", &swap, 17, 1.0f, &swapped},
        {"swap at intensity 0", &swap, 17, 0.0f, &picture},
        {"noise at half intensity", &noise, 5, 0.5f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes gpu = harness().applyLut(picture, w, h, *c.lut, c.size, c.intensity);
        const Bytes expected = c.expected ? *c.expected : applyLut(picture, w, h, *c.lut, c.size, c.intensity);
        EXPECT_TRUE(agrees(expected, gpu, {w, 4}, 0, picture, 4));
    }
}

TEST(LookKernels, peakingAndZebraMarkOnlyWhatTheirReferencesMark)
{
    REQUIRE_HARNESS();
    const std::uint32_t w = 71, h = 23;
    const Bytes picture = patchyRgba(w, h, 21);
    const Converted frame = convert(PixelFormat::rgba8888, picture, w, h, 2);
    const std::array<std::uint8_t, 4> green{0, 255, 0, 255}, halfRed{255, 0, 0, 128};
    struct Case {
        std::int32_t method;
        float threshold, gain;
        std::array<std::uint8_t, 4> color;
    };
    for (const Case& c : {Case{0, 0.3f, 4.0f, green}, Case{1, 0.3f, 4.0f, halfRed}, Case{0, 0.05f, 1.0f, halfRed}}) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " threshold " << c.threshold);
        const Bytes cpu = applyFocusPeaking(frame.yuv, picture, w, h, c.threshold, c.color, c.method, c.gain);
        const Bytes gpu = harness().applyFocusPeaking(frame.yuv, picture, w, h, c.threshold, c.color, c.method, c.gain);
        EXPECT_TRUE(agrees(cpu, gpu, {w, 4}, 0, frame.yuv, 3));
        EXPECT_NE(cpu, picture) << "the case marks nothing";
    }
    for (float threshold : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "zebra threshold " << threshold);
        const Bytes cpu = applyZebra(frame.yuv, picture, w, h, threshold);
        EXPECT_TRUE(agrees(cpu, harness().applyZebra(frame.yuv, picture, w, h, threshold), {w, 4}, 0, frame.yuv, 3));
    }
}

// The luma codes 0 to 255 in each of 8 rows (so every code meets a stripe).
Converted everyLumaCode()
{
    constexpr std::uint32_t w = 256, h = 8;
    Converted frame{Bytes(std::size_t{w} * h * 4, 200), Bytes(std::size_t{w} * h * 3, 128)};
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        frame.yuv[i * 3] = static_cast<std::uint8_t>(i % w);
    }
    return frame;
}

// A code's level, (code - 16) / 219, rounded to float lies just above or just
// below it: the zebra must decide exactly, whatever the device's division.
TEST(LookKernels, zebraStripesExactlyTheCodesAboveThresholdsAtCodeLevels)
{
    REQUIRE_HARNESS();
    const Converted frame = everyLumaCode();
    std::vector<float> thresholds = {-0.5f, std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (int k = 0; k <= 219; ++k) {
        thresholds.push_back(static_cast<float>(k / 219.0));
    }
    for (float threshold : thresholds) {
        SCOPED_TRACE(testing::Message() << "zebra threshold " << threshold);
        const Bytes cpu = applyZebra(frame.yuv, frame.rgba, 256, 8, threshold);
        EXPECT_TRUE(
            agrees(cpu, harness().applyZebra(frame.yuv, frame.rgba, 256, 8, threshold), {256, 4}, 0, frame.yuv, 3));
    }
}

TEST(LookKernels, falseColourTakesTheHighestStopAtOrBelowTheLevel)
{
    REQUIRE_HARNESS();
    // Luma codes 0 to 255 in one row.
    Bytes yuv;
    for (int y = 0; y < 256; ++y) {
        yuv.insert(yuv.end(), {static_cast<std::uint8_t>(y), 128, 128});
    }
    const Bytes rgba(256 * 4, 200);
    const std::vector<FalseColorStop> sorted = {
        {-9.0f, {43, 14, 43, 255}}, {0.0f, {80, 39, 81, 255}}, {50.0f, {9, 101, 150, 255}}, {100.0f, {255, 0, 0, 255}}};
    const std::vector<FalseColorStop> unsorted = {{100.0f, {255, 0, 0, 255}}, {20.0f, {0, 0, 255, 128}}};
    // Of equal levels the last wins; NaN and +inf are never reached, -inf always.
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<FalseColorStop> tiesAndInfinities = {
        {50.0f, {1, 2, 3, 255}},    {std::numeric_limits<float>::quiet_NaN(), {4, 5, 6, 255}},
        {-inf, {7, 8, 9, 255}},     {20.0f, {10, 11, 12, 255}},
        {50.0f, {13, 14, 15, 255}}, {inf, {16, 17, 18, 255}},
        {20.0f, {19, 20, 21, 255}}, {-3.0f, {22, 23, 24, 255}}};
    const std::vector<FalseColorStop> none;
    // A stop at each code's level rounded to float, just above or below it:
    // each code must take its own stop or the one before, exactly.
    const std::vector<FalseColorStop> atEveryCode = [] {
        std::vector<FalseColorStop> stops;
        for (int code = 0; code < 256; ++code) {
            const auto c = static_cast<std::uint8_t>(code);
            stops.push_back(
                {static_cast<float>((code - 16) * 100 / 219.0), {c, c, static_cast<std::uint8_t>(~c), 255}});
        }
        return stops;
    }();
    // Groups of any size, the device's choice among them.
    const std::array<std::size_t, 2> groups[] = {{0, 0}, {256, 1}, {128, 1}, {16, 1}};
    for (const auto* stops : {&sorted, &unsorted, &tiesAndInfinities, &none, &atEveryCode}) {
        for (const auto& group : groups) {
            SCOPED_TRACE(testing::Message() << stops->size() << " stops, group " << group[0] << " x " << group[1]);
            const Bytes cpu = createFalseColor(yuv, 256, 1, *stops);
            EXPECT_TRUE(agrees(cpu, harness().createFalseColor(yuv, rgba, 256, 1, *stops, group), {256, 4}, 0, yuv, 3));
        }
    }
    // Frames whose groups share a table with other groups: every pixel finds
    // its own code, in groups of rows, of odd sizes and of one item, up to a
    // last share of the frame that is cut short.
    const struct {
        std::uint32_t w, h;
        std::array<std::size_t, 2> group;
    } frames[] = {{64, 12, {64, 4}}, {251, 37, {0, 0}}, {251, 37, {251, 1}}, {251, 37, {1, 37}}, {251, 37, {1, 1}}};
    for (const auto& [w, h, group] : frames) {
        SCOPED_TRACE(testing::Message() << "frame " << w << "x" << h << ", group " << group[0] << " x " << group[1]);
        const Converted frame = convert(PixelFormat::rgba8888, patchyRgba(w, h, 5), w, h, 2);
        const Bytes cpu = createFalseColor(frame.yuv, w, h, sorted);
        EXPECT_TRUE(agrees(cpu, harness().createFalseColor(frame.yuv, frame.rgba, w, h, sorted, group), {w, 4}, 0,
                           frame.yuv, 3));
    }
    // Fixed points: 16 is 0 IRE (the 0 stop), 235 is 100 IRE; below the lowest stop is transparent.
    const Bytes gpu = harness().createFalseColor(yuv, rgba, 256, 1, sorted);
    EXPECT_EQ(Bytes(gpu.begin() + 16 * 4, gpu.begin() + 17 * 4), Bytes({80, 39, 81, 255}));
    EXPECT_EQ(Bytes(gpu.begin() + 235 * 4, gpu.begin() + 236 * 4), Bytes({255, 0, 0, 255}));
    const Bytes few = harness().createFalseColor(yuv, rgba, 256, 1, unsorted);
    EXPECT_EQ(Bytes(few.begin() + 16 * 4, few.begin() + 17 * 4), Bytes({0, 0, 0, 0}));
    EXPECT_EQ(Bytes(few.begin() + 60 * 4, few.begin() + 61 * 4), Bytes({0, 0, 255, 128}));
}

// The host runs the waveform kernels in (1, 256) groups only: they declare
// that group, so the render plan keeps them whatever a driver answers for
// kernels of no declared group (Mesa's rusticl: 32), and no other kernel
// declares one, as the host picks those groups from the kernel's answer. The
// GPU shape must also fit a GPU's budget of local memory per group and
// private memory per item.
TEST(KernelNeeds, theWaveformKernelsDeclareTheirGroupAndTheGpuShapeFitsAGpu)
{
    REQUIRE_HARNESS();
    constexpr std::uint64_t localBudget = 16 * 1024;
    constexpr std::uint64_t privateBudget = 1024;
    const std::set<std::string> fixedGroup = {"accumulate_waveforms", "create_waveform_images"};
    for (const char* name : renderer::kernelNames) {
        SCOPED_TRACE(name);
        const KernelNeeds needs = harness().needs(name);
        if (fixedGroup.count(name) != 0) {
            EXPECT_EQ(needs.requiredGroup, (std::array<std::size_t, 3>{1, 256, 1}));
            EXPECT_EQ(needs.workGroupSize, 256u);
        } else {
            EXPECT_EQ(needs.requiredGroup, (std::array<std::size_t, 3>{0, 0, 0}));
            EXPECT_GE(needs.workGroupSize, 1u);
        }
        if (harness().gpuShape()) {
            EXPECT_LE(needs.localBytes, localBudget);
            EXPECT_LE(needs.privateBytes, privateBudget);
        }
    }
}

} // namespace
} // namespace qrw::reference
