/*
 * Computes on the CPU, pixel by pixel, what the renderer's kernels should produce, so that a test
 * can compare the two. convert turns a packed source frame into 8-bit RGBA and 8-bit Y, Cb, Cr
 * planes of the same size. The accumulate functions count those pixels into bins inside an
 * optional mask, and the create...Images functions turn the counts into traces whose brightness is
 * logarithmic. The LUT, peaking and zebra functions change a copy of a composite, the last two
 * steered by luma, while false colour paints a new image from luma alone. Results are returned by
 * value and no mutable state is shared, so the only order is that of the data.
 */
#include "renderer/kernel_reference.h"

#include "pixel_decode.h"
#include "views/geometry/scope_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qrw::reference {

namespace geo = qrw::geometry;

namespace {

namespace rules = qrw::renderer;

// The kernels' fixed-point decode (the CPU thumbnails').
void putYuv(Converted& out, std::size_t i, std::uint8_t y, std::uint8_t cb, std::uint8_t cr, std::uint32_t cs)
{
    const rules::Rgb8 rgb = rules::ycbcrToRgb(y, cb, cr, cs);
    out.rgba[i * 4 + 0] = rgb.r;
    out.rgba[i * 4 + 1] = rgb.g;
    out.rgba[i * 4 + 2] = rgb.b;
    out.rgba[i * 4 + 3] = 255;
    // The source codes are kept as they came rather than encoded again from the RGB, so the scopes
    // count what the frame really held.
    out.yuv[i * 3 + 0] = y;
    out.yuv[i * 3 + 1] = cb;
    out.yuv[i * 3 + 2] = cr;
}

// Goes the other way from putYuv: RGBA is stored untouched and Y, Cb and Cr are encoded from it,
// so that the luma-based steps work for RGB sources too. Formats without alpha pass 255.
void putRgb(Converted& out, std::size_t i, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a,
            std::uint32_t cs)
{
    out.rgba[i * 4 + 0] = r;
    out.rgba[i * 4 + 1] = g;
    out.rgba[i * 4 + 2] = b;
    out.rgba[i * 4 + 3] = a;
    out.yuv[i * 3 + 0] = static_cast<std::uint8_t>(rules::encodeLuma(r, g, b, cs));
    out.yuv[i * 3 + 1] = static_cast<std::uint8_t>(rules::encodeCb(r, g, b, cs));
    out.yuv[i * 3 + 2] = static_cast<std::uint8_t>(rules::encodeCr(r, g, b, cs));
}

// The renderer's one rule for 10-bit levels.
std::uint8_t tenToEight(std::uint32_t v)
{
    // The mask drops the neighbouring fields, so callers may pass a packed word that is only
    // shifted into place.
    return qrw::renderer::tenBitTo8(v & 0x3FF);
}

// Joins four bytes, lowest first, whatever the host's byte order or the alignment: 01 02 03 04
// gives 0x04030201. The caller must make sure that at + 3 is inside the span.
std::uint32_t word(std::span<const std::uint8_t> s, std::size_t at)
{
    return std::uint32_t{s[at]} | std::uint32_t{s[at + 1]} << 8 | std::uint32_t{s[at + 2]} << 16
           | std::uint32_t{s[at + 3]} << 24;
}

// Half-open pixel bounds: right and bottom are excluded, and right <= left or bottom <= top means
// an empty window. They are signed so that the loops can compare a clipped window without
// wrapping.
struct Window {
    std::int64_t left, top, right, bottom;
};

// Clips the mask to the frame. In a frame 100 wide, left -10 and width 30 give columns 0 to 19. A
// negative width or height counts as 0, and a mask wholly outside yields an empty window.
Window maskWindow(std::uint32_t w, std::uint32_t h, const MaskRect& m)
{
    if (!m.active) {
        return {0, 0, w, h};
    }
    // The sums are made in 64 bits, so a large left plus a large width cannot overflow before it
    // is limited to the frame.
    return {std::max<std::int64_t>(m.left, 0), std::max<std::int64_t>(m.top, 0),
            std::min<std::int64_t>(std::int64_t{m.left} + std::max(m.width, 0), w),
            std::min<std::int64_t>(std::int64_t{m.top} + std::max(m.height, 0), h)};
}

// Calls f for each pixel of the window, row by row, with its column and its row-major index in the
// whole frame. The column is passed separately because the waveforms bin by it; the scopes ignore
// it.
template <typename F>
void forEachCounted(std::uint32_t w, std::uint32_t h, const MaskRect& mask, F&& f)
{
    const Window win = maskWindow(w, h, mask);
    for (std::int64_t y = win.top; y < win.bottom; ++y) {
        for (std::int64_t x = win.left; x < win.right; ++x) {
            f(static_cast<std::uint32_t>(x), static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x));
        }
    }
}

// Ten doublings span the full brightness: a scaled count of 1023 gives log2(1024) / 10 = 1.
constexpr float kTraceLogRange = 10.0f;

// Maps a count to a brightness from 0 to 1. The count is divided by the number of frame columns
// that share an output column, at least 1, so wide frames do not look brighter. With 1 column,
// count 7 and gain 9: log2(1 + 63) / 10 = 0.6.
float traceLevel(std::uint32_t count, float gain, std::uint32_t frameWidth, int outColumns)
{
    if (count == 0) {
        return 0.0f;
    }
    const float perColumn = std::max(static_cast<float>(frameWidth) / static_cast<float>(outColumns), 1.0f);
    const float v = std::log2(1.0f + static_cast<float>(count) * gain / perColumn) / kTraceLogRange;
    // The floor keeps a single hit visible: 1/64 becomes byte 4, while only a count of zero stays
    // at 0.
    return std::clamp(v, 1.0f / 64.0f, 1.0f);
}

struct Rgbf {
    float r, g, b;
};

constexpr Rgbf red{1.0f, 0.25f, 0.25f};
constexpr Rgbf green{0.25f, 1.0f, 0.25f};
constexpr Rgbf blue{0.3f, 0.45f, 1.0f};
constexpr Rgbf white{1.0f, 1.0f, 1.0f};
constexpr Rgbf kCbTrace{0.45f, 0.6f, 1.0f};
constexpr Rgbf kCrTrace{1.0f, 0.45f, 0.45f};

// Sums coloured contributions to one output pixel. The colour sums may pass 1 and are limited in
// storeTrace.
struct Trace {
    float r = 0, g = 0, b = 0, a = 0;
    void add(Rgbf c, float level, float scale = 1.0f)
    {
        r += c.r * scale * level;
        g += c.g * scale * level;
        b += c.b * scale * level;
        // Alpha takes the strongest level instead of a sum and ignores scale, so overlapping
        // traces do not become more opaque than the brightest of them.
        a = std::max(a, level);
    }
};

// Rounds to the nearest code, with halves going to even in the default rounding mode: 0.5 gives
// 127.5 and so 128. The clamp holds the result within a byte.
std::uint8_t toByte(float v)
{
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::rint(v * 255.0f)), 0, 255));
}

// Leaves the pixel alone when nothing was added, so the caller must have filled the image with
// zeros first.
void storeTrace(Bytes& image, std::size_t px, const Trace& t)
{
    if (t.a <= 0.0f) {
        return;
    }
    image[px * 4 + 0] = toByte(std::min(t.r, 1.0f));
    image[px * 4 + 1] = toByte(std::min(t.g, 1.0f));
    image[px * 4 + 2] = toByte(std::min(t.b, 1.0f));
    image[px * 4 + 3] = toByte(std::min(t.a, 1.0f));
}

} // namespace

// Gives the bytes of a frame whose rows follow each other without padding, except for
// uyvy10bit422. The product is made in 64 bits so that large sizes do not wrap in 32.
std::size_t frameBytes(PixelFormat format, std::uint32_t w, std::uint32_t h)
{
    const std::uint64_t pixels = std::uint64_t{w} * h;
    switch (format) {
    case PixelFormat::rgba8888:
    case PixelFormat::bgra8888:
    case PixelFormat::argb8888:
    case PixelFormat::bgrx8888:
        return pixels * 4;
    case PixelFormat::bgr888InverseY:
    case PixelFormat::rgb888:
        return pixels * 3;
    case PixelFormat::uyvy422:
    case PixelFormat::yuyv422:
        return pixels * 2;
    case PixelFormat::nv12:
        // Rounds up for an odd pixel count: 3 x 3 needs 9 luma bytes and 5 chroma bytes, (27 + 1)
        // / 2 = 14.
        return (3 * pixels + 1) / 2;
    case PixelFormat::uyvy10bit422:
        // Each row is padded to whole blocks of 48 pixels in 128 bytes: a width of 1920 takes 40
        // blocks, or 5120 bytes.
        return (std::uint64_t{w} + 47) / 48 * h * 128;
    }
    return 0;
}

// Raises the gain for frames with fewer lines, which put fewer counts in each column: 1080 lines
// give 9, 2160 give 5 and 540 give 17. h must not be 0.
float waveformGain(std::uint32_t h)
{
    return 1080.0f / static_cast<float>(h) * 8.0f + 1.0f;
}

// Decodes each pixel on its own by working out where its samples lie. Positions come from w and h
// and not from s.size(), so s must hold frameBytes(format, w, h) bytes.
Converted convert(PixelFormat format, std::span<const std::uint8_t> s, std::uint32_t w, std::uint32_t h,
                  std::uint32_t cs)
{
    Converted out{Bytes(std::size_t{w} * h * 4), Bytes(std::size_t{w} * h * 3)};
    const std::size_t bytes = frameBytes(format, w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t i = std::size_t{y} * w + x;
            // Byte offset of the four-byte group that pixel i shares with its neighbour: i = 5
            // gives 8. It follows the running index and not x, so with an odd width a group can
            // span two rows.
            const std::size_t pair = 2 * (i & ~std::size_t{1});
            switch (format) {
            case PixelFormat::rgba8888:
                putRgb(out, i, s[4 * i], s[4 * i + 1], s[4 * i + 2], s[4 * i + 3], cs);
                break;
            case PixelFormat::bgra8888:
                putRgb(out, i, s[4 * i + 2], s[4 * i + 1], s[4 * i], s[4 * i + 3], cs);
                break;
            case PixelFormat::argb8888:
                putRgb(out, i, s[4 * i + 1], s[4 * i + 2], s[4 * i + 3], s[4 * i], cs);
                break;
            case PixelFormat::bgrx8888:
                putRgb(out, i, s[4 * i + 2], s[4 * i + 1], s[4 * i], 255, cs);
                break;
            case PixelFormat::bgr888InverseY: {
                // Rows are stored bottom first, so output row 0 reads source row h - 1.
                const std::size_t j = std::size_t{h - 1 - y} * w + x;
                putRgb(out, i, s[3 * j + 2], s[3 * j + 1], s[3 * j], 255, cs);
                break;
            }
            case PixelFormat::rgb888:
                putRgb(out, i, s[3 * i], s[3 * i + 1], s[3 * i + 2], 255, cs);
                break;
            // An odd pixel count leaves the last pixel without its Cr: neutral.
            case PixelFormat::uyvy422:
                putYuv(out, i, s[2 * i + 1], s[pair], pair + 2 < bytes ? s[pair + 2] : std::uint8_t{128}, cs);
                break;
            case PixelFormat::yuyv422:
                putYuv(out, i, s[2 * i], s[pair + 1], pair + 3 < bytes ? s[pair + 3] : std::uint8_t{128}, cs);
                break;
            case PixelFormat::nv12: {
                // Half the width is not rounded, so with an odd width the chroma rows start at
                // fractional positions and only the sum is cut to an integer: w = 5, x = 3, y = 2
                // gives 1 + 2.5 = 3.5 and so pair 3. Rounding each row start would pick other
                // samples.
                const float pairIndex = std::floor(static_cast<float>(x) / 2.0f)
                                        + std::floor(static_cast<float>(y) / 2.0f) * (static_cast<float>(w) / 2.0f);
                std::size_t c = std::size_t{w} * h + 2 * static_cast<std::size_t>(pairIndex);
                // Odd sizes can point past the end. For 3 x 3 the last pixel gives c = 13 of 14
                // bytes, so c becomes 12 and both reads stay inside.
                if (c + 1 >= bytes) {
                    c = bytes - 2;
                }
                putYuv(out, i, s[i], s[c], s[c + 1], cs);
                break;
            }
            case PixelFormat::uyvy10bit422: {
                // Six pixels fill a group of 16 bytes, and each row starts at a multiple of 8
                // groups. With w = 1920, x = 13 and y = 1 this is 2 + 320 = 322, byte 5152.
                const std::size_t group = x / 6 + (std::size_t{w} + 47) / 48 * 8 * y;
                const std::uint32_t w0 = word(s, group * 16), w1 = word(s, group * 16 + 4),
                                    w2 = word(s, group * 16 + 8), w3 = word(s, group * 16 + 12);
                // Indexed by x % 6. Neighbouring pixels share their Cb and Cr entries; pixel 2,
                // for example, takes Y from word 1 at bit 20, Cb from word 1 at bit 10 and Cr from
                // word 2 at bit 0.
                static constexpr int shifts[6][3][2] = {// {word, shift} for Y, Cb, Cr
                                                        {{0, 10}, {0, 0}, {0, 20}}, {{1, 0}, {0, 0}, {0, 20}},
                                                        {{1, 20}, {1, 10}, {2, 0}}, {{2, 10}, {1, 10}, {2, 0}},
                                                        {{3, 0}, {2, 20}, {3, 10}}, {{3, 20}, {2, 20}, {3, 10}}};
                const std::uint32_t words[4] = {w0, w1, w2, w3};
                const auto& k = shifts[x % 6];
                putYuv(out, i, tenToEight(words[k[0][0]] >> k[0][1]), tenToEight(words[k[1][0]] >> k[1][1]),
                       tenToEight(words[k[2][0]] >> k[2][1]), cs);
                break;
            }
            }
        }
    }
    return out;
}

// Each counted pixel adds one count per component to both accumulators. The three components of a
// bin lie side by side, at (row * kWaveformW + column) * 3 + c, which createWaveformImages relies
// on.
WaveformAccumulators accumulateWaveforms(const Converted& f, std::uint32_t w, std::uint32_t h, const MaskRect& mask)
{
    WaveformAccumulators acc{Counters(kWaveformCounters), Counters(kWaveformCounters)};
    forEachCounted(w, h, mask, [&](std::uint32_t x, std::size_t i) {
        const std::size_t column = static_cast<std::size_t>(geo::waveformColumn(x, w));
        for (int c = 0; c < 3; ++c) {
            acc.rgb[(static_cast<std::size_t>(geo::waveformRow(f.rgba[i * 4 + c])) * kWaveformW + column) * 3 + c]++;
            acc.yuv[(static_cast<std::size_t>(geo::waveformRow(f.yuv[i * 3 + c])) * kWaveformW + column) * 3 + c]++;
        }
    });
    return acc;
}

// Builds the five images together, one output pixel at a time. gain and frameWidth only set the
// brightness and do not move a trace.
WaveformImages createWaveformImages(const WaveformAccumulators& acc, std::uint32_t frameWidth, float gain)
{
    WaveformImages images;
    for (Bytes& image : images) {
        image.assign(std::size_t{kWaveformW} * kWaveformH * 4, 0);
    }
    const Rgbf rgbColors[3] = {red, green, blue};
    const Rgbf yuvColors[3] = {white, kCbTrace, kCrTrace};
    // Where all three traces are at full level, the channel sums are 1.55, 1.7 and 1.5; divided by
    // 1.5 each reaches 1, so the overlap turns white.
    const float overlayScale = 1.0f / 1.5f;
    for (int y = 0; y < kWaveformH; ++y) {
        for (int x = 0; x < kWaveformW; ++x) {
            const std::size_t px = std::size_t(y) * kWaveformW + x;
            Trace luma, overlay, rgbParade, yuvParade, blacks;
            luma.add(white, traceLevel(acc.yuv[px * 3], gain, frameWidth, kWaveformW));
            for (int c = 0; c < 3; ++c) {
                overlay.add(rgbColors[c], traceLevel(acc.rgb[px * 3 + c], gain, frameWidth, kWaveformW), overlayScale);
            }
            // Parade column x gathers the waveform columns that fold into it;
            // the columns between the thirds and at both ends gather none.
            for (int k = 0; k < geo::kParadeParts; ++k) {
                std::uint32_t a = 0, b = 0, span = 0;
                for (int o = 0; o < kWaveformW; ++o) {
                    // Searches backwards from the output column, so every waveform column that
                    // lands here is found, however many there are.
                    if (geo::paradeThirdLeft(k) + geo::paradeThirdColumn(o) == x) {
                        a += acc.rgb[(std::size_t(y) * kWaveformW + o) * 3 + k];
                        b += acc.yuv[(std::size_t(y) * kWaveformW + o) * 3 + k];
                        ++span;
                    }
                }
                // The counts are added before the logarithm, and the frame width grows by the same
                // span, so folding several columns into one does not brighten it. With span 0 the
                // count is 0 too and nothing is drawn.
                rgbParade.add(rgbColors[k], traceLevel(a, gain, frameWidth * span, kWaveformW));
                yuvParade.add(yuvColors[k], traceLevel(b, gain, frameWidth * span, kWaveformW));
            }
            for (int code = 0; code < 256; ++code) {
                // Looks for the codes that the blacks view shows on this row; codes without a row
                // there are skipped.
                const auto row = geo::blackLevelRow(code);
                if (!row || *row != y) {
                    continue;
                }
                // The counts come from the row the code has in the ordinary waveform, so this view
                // needs no counters of its own.
                const std::size_t src = (std::size_t(geo::waveformRow(code)) * kWaveformW + x) * 3;
                for (int c = 0; c < 3; ++c) {
                    blacks.add(rgbColors[c], traceLevel(acc.rgb[src + c], gain, frameWidth, kWaveformW), overlayScale);
                }
            }
            // Luma is drawn as one colour scaled by its level.
            if (luma.a > 0.0f) {
                const std::uint8_t v = toByte(luma.a);
                images[wfLuma][px * 4 + 0] = v;
                images[wfLuma][px * 4 + 1] = v;
                images[wfLuma][px * 4 + 2] = v;
                images[wfLuma][px * 4 + 3] = v;
            }
            storeTrace(images[wfRgb], px, overlay);
            storeTrace(images[wfRgbParade], px, rgbParade);
            storeTrace(images[wfRgbBlacks], px, blacks);
            storeTrace(images[wfYuvParade], px, yuvParade);
        }
    }
    return images;
}

// One count per pixel, with Cr choosing the row and Cb used directly as the column, so kScopeN
// must be at least 256 to keep rows apart.
Counters accumulateUvScope(const Converted& f, std::uint32_t w, std::uint32_t h, const MaskRect& mask)
{
    Counters acc(kScopeCounters);
    forEachCounted(w, h, mask, [&](std::uint32_t, std::size_t i) {
        acc[static_cast<std::size_t>(qrw::vectorscopeRow(f.yuv[i * 3 + 2])) * kScopeN + f.yuv[i * 3 + 1]]++;
    });
    return acc;
}

Counters accumulateXyzScope(const Converted& f, std::uint32_t w, std::uint32_t h, const MaskRect& mask,
                            std::uint32_t cs)
{
    Counters acc(kScopeCounters);
    forEachCounted(w, h, mask, [&](std::uint32_t, std::size_t i) {
        const int bin = rules::chromaticityBin(f.rgba[i * 4], f.rgba[i * 4 + 1], f.rgba[i * 4 + 2], cs);
        // A negative bin marks a colour with no place in the diagram. It is left out, so the total
        // may be less than the number of counted pixels.
        if (bin >= 0) {
            acc[static_cast<std::size_t>(bin)]++;
        }
    });
    return acc;
}

// Each pixel is counted twice in the same plane, once from green and blue and once from red and
// green, so the total is twice the number of counted pixels.
Counters accumulateDiamondScope(const Converted& f, std::uint32_t w, std::uint32_t h, const MaskRect& mask)
{
    Counters acc(kScopeCounters);
    forEachCounted(w, h, mask, [&](std::uint32_t, std::size_t i) {
        const int r = f.rgba[i * 4], g = f.rgba[i * 4 + 1], b = f.rgba[i * 4 + 2];
        acc[static_cast<std::size_t>(rules::upperDiamondBin(g, b))]++;
        acc[static_cast<std::size_t>(rules::lowerDiamondBin(r, g))]++;
    });
    return acc;
}

ScopeImages createScopeImages(const Counters& uv, const Counters& xyz, const Counters& diamond,
                              std::uint32_t frameWidth, float gain)
{
    ScopeImages images;
    // The order here must match the order of the scope image indices, since s selects both the
    // counters and the image.
    const Counters* acc[scopeImageCount] = {&uv, &xyz, &diamond};
    for (int s = 0; s < scopeImageCount; ++s) {
        images[s].assign(kScopeCounters * 4, 0);
        for (std::size_t px = 0; px < kScopeCounters; ++px) {
            Trace t;
            t.add(white, traceLevel((*acc[s])[px], gain, frameWidth, kScopeN));
            storeTrace(images[s], px, t);
        }
    }
    return images;
}

// Interpolates between the eight LUT points around each colour in integers, then blends with the
// original by intensity. The LUT holds 3 * size^3 floats, with red varying fastest and blue
// slowest. Alpha is kept, and size 0 returns the composite unchanged.
Bytes applyLut(const Bytes& composite, std::uint32_t w, std::uint32_t h, std::span<const float> lut, std::uint32_t size,
               float intensity)
{
    Bytes out = composite;
    if (size == 0) {
        return out;
    }
    // A value in 2^-16 as the kernel takes it: limited, then rounded to even.
    const auto fixed = [](float v) {
        // fmin and fmax return the other operand when one is NaN, so a NaN entry becomes the upper
        // limit and the integer conversion stays defined.
        const float limited = std::fmax(std::fmin(v, QRW_LUT_VALUE_LIMIT), -QRW_LUT_VALUE_LIMIT);
        return static_cast<std::int64_t>(std::nearbyint(limited * 65536.0f));
    };
    const int strength = static_cast<int>(std::nearbyint(std::fmax(std::fmin(intensity, 1.0f), 0.0f) * 65536.0f));
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        std::uint32_t lo[3], hi[3], above[3];
        for (int c = 0; c < 3; ++c) {
            lo[c] = rules::lutPointBelow(composite[i * 4 + c], size);
            above[c] = rules::lutWeightAbove(composite[i * 4 + c], size);
            // At the last grid point the upper neighbour is the point itself, which keeps the
            // lookup inside the LUT, also when size is 1.
            hi[c] = std::min(lo[c] + 1, size - 1);
        }
        std::int64_t graded[3] = {};
        for (int r = 0; r < 2; ++r) {
            for (int g = 0; g < 2; ++g) {
                for (int b = 0; b < 2; ++b) {
                    // Each axis splits 255 between its two points, so the eight weights add up to
                    // 255^3. graded therefore holds the LUT value times 65536 times 255^3, the
                    // scale in which lutBlend receives it.
                    const std::int64_t weight = std::int64_t{r ? above[0] : 255 - above[0]}
                                                * (g ? above[1] : 255 - above[1]) * (b ? above[2] : 255 - above[2]);
                    const std::size_t entry =
                        3
                        * ((r ? hi[0] : lo[0])
                           + std::size_t{size} * ((g ? hi[1] : lo[1]) + std::size_t{size} * (b ? hi[2] : lo[2])));
                    for (int c = 0; c < 3; ++c) {
                        graded[c] += weight * fixed(lut[entry + c]);
                    }
                }
            }
        }
        for (int c = 0; c < 3; ++c) {
            out[i * 4 + c] = static_cast<std::uint8_t>(rules::lutBlend(composite[i * 4 + c], graded[c], strength));
        }
    }
    return out;
}

// Marks edges found in luma on a copy of the composite. Method 1 uses the Laplacian and any other
// value the Sobel gradient. Unmarked pixels and all alpha values stay as they were.
Bytes applyFocusPeaking(const Bytes& yuv, const Bytes& composite, std::uint32_t w, std::uint32_t h, float threshold,
                        std::array<std::uint8_t, 4> color, std::int32_t method, float gain)
{
    Bytes out = composite;
    const auto luma = [&](int x, int y) {
        // Repeats the border pixels outwards, so a flat area at the frame's edge gives no false
        // edge.
        x = std::clamp(x, 0, static_cast<int>(w) - 1);
        y = std::clamp(y, 0, static_cast<int>(h) - 1);
        return int{yuv[(std::size_t(y) * w + std::size_t(x)) * 3]};
    };
    for (int y = 0; y < static_cast<int>(h); ++y) {
        for (int x = 0; x < static_cast<int>(w); ++x) {
            bool marks = false;
            if (method == 1) {
                const int n =
                    std::abs(4 * luma(x, y) - luma(x - 1, y) - luma(x + 1, y) - luma(x, y - 1) - luma(x, y + 1));
                marks = rules::laplacianMarks(n, gain, threshold);
            } else {
                const int gx = (luma(x + 1, y - 1) + 2 * luma(x + 1, y) + luma(x + 1, y + 1))
                               - (luma(x - 1, y - 1) + 2 * luma(x - 1, y) + luma(x - 1, y + 1));
                const int gy = (luma(x - 1, y + 1) + 2 * luma(x, y + 1) + luma(x + 1, y + 1))
                               - (luma(x - 1, y - 1) + 2 * luma(x, y - 1) + luma(x + 1, y - 1));
                // A full step from 0 to 255 gives gx = 4 * 255 = 1020, which the factor 0.25 / 255
                // turns into 1 before the gain. A value equal to the threshold is not marked.
                marks = std::sqrt(static_cast<float>(gx * gx + gy * gy)) * (0.25f / 255.0f) * gain > threshold;
            }
            if (!marks) {
                continue;
            }
            const std::size_t i = std::size_t(y) * w + std::size_t(x);
            for (int c = 0; c < 3; ++c) {
                out[i * 4 + c] =
                    static_cast<std::uint8_t>(rules::peakingBlend(composite[i * 4 + c], color[c], color[3]));
            }
        }
    }
    return out;
}

Bytes applyZebra(const Bytes& yuv, const Bytes& composite, std::uint32_t w, std::uint32_t h, float threshold)
{
    constexpr std::uint32_t halfPeriod = 4;
    Bytes out = composite;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            // (code - 16) / 219 > threshold, multiplied out: exact in double.
            const bool above = yuv[i * 3] - geo::kStudioBlack > static_cast<double>(threshold) * geo::kStudioLumaRange;
            // Diagonal stripes, 4 pixels black and 4 untouched: row 0 darkens x = 0 to 3, and each
            // row below shifts the pattern one pixel to the left.
            if (above && ((x + y) / halfPeriod) % 2 == 0) {
                out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = 0;
            }
        }
    }
    return out;
}

// Paints each pixel with the colour of the highest stop its luma reaches. Where no stop is
// reached, the pixel stays all zero.
Bytes createFalseColor(const Bytes& yuv, std::uint32_t w, std::uint32_t h, std::span<const FalseColorStop> stops)
{
    Bytes out(std::size_t{w} * h * 4, 0);
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        // level <= (code - 16) * 100 / 219, multiplied out: exact in double.
        const double ireTimesRange = (yuv[i * 3] - geo::kStudioBlack) * 100.0;
        const FalseColorStop* best = nullptr;
        for (const FalseColorStop& s : stops) {
            const bool reached = static_cast<double>(s.level) * geo::kStudioLumaRange <= ireTimesRange;
            // The stops need not be sorted, as the highest reached level wins; between equal
            // levels the later stop wins because of >=.
            if (reached && (!best || s.level >= best->level)) {
                best = &s;
            }
        }
        if (best) {
            std::copy(best->color.begin(), best->color.end(), out.begin() + static_cast<std::ptrdiff_t>(i * 4));
        }
    }
    return out;
}

} // namespace qrw::reference
