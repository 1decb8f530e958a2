/*
 * Drives RenderThumbnail with small synthetic frames and compares the RGBA it writes with known
 * colours, with the source picture or with the result of another layout. Most tests go through
 * render(), which fills the destination with a marker byte and hands over a source buffer of
 * exactly the frame's size, then read single pixels back with pixelAt(). The cases cover colour
 * conversion, byte layouts, sampling positions, rejected arguments and frames with odd sizes. In
 * the sampling tests the source pixels carry their own coordinates, so the output tells which
 * pixel was read. The last test uses a guarded buffer to catch reads beyond an NV12 frame.
 */
#include "qrw_renderer_opencl.h"
#include "renderer/guarded_bytes.h"
#include "renderer/nv12_rounding_sizes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// Fills destinations before the call. An opaque result has alpha 255, so a pixel that was never
// written shows up in the comparisons, and a rejected call must leave each byte at this value.
constexpr uint8_t untouched = 0xAB;

struct Rendered {
    uint32_t result;
    Bytes rgba;
};

// The source lives in a buffer of exactly its bytes, so any read past the
// frame is caught by the address sanitizer.
Rendered render(const Bytes& src, uint32_t srcW, uint32_t srcH, uint32_t dstW, uint32_t dstH, uint32_t format,
                uint32_t colorSpace = 0)
{
    Rendered out{0, Bytes(static_cast<size_t>(dstW) * dstH * 4, untouched)};
    const Bytes exact(src);
    // An empty source is passed as a null pointer explicitly, because data() of an empty vector
    // may or may not be null.
    out.result = RenderThumbnail(exact.empty() ? nullptr : exact.data(), FrameSize{srcW, srcH}, out.rgba.data(),
                                 FrameSize{dstW, dstH}, format, colorSpace);
    return out;
}

// `rgba` is tightly packed, four bytes a pixel, and `width` is the width of that image, not of the
// source. At width 4, pixel (3, 3) starts at byte (3 * 4 + 3) * 4 = 60. There is no range check.
std::array<uint8_t, 4> pixelAt(const Bytes& rgba, uint32_t width, uint32_t x, uint32_t y)
{
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

using Rgba = std::array<uint8_t, 4>;

struct Ycc {
    uint8_t y, cb, cr;
};

// A UYVY frame of one colour.
Bytes flatUyvy(uint32_t w, uint32_t h, Ycc c)
{
    // Pairs run on through the whole frame without a break at row ends, so with an odd width a row
    // may begin in the middle of a group. Only an odd number of pixels in total leaves one over: 3
    // x 3 is 18 bytes, four full groups and two bytes.
    Bytes frame(static_cast<size_t>(w) * h * 2);
    for (size_t i = 0; i + 3 < frame.size(); i += 4) {
        frame[i] = c.cb;
        frame[i + 1] = c.y;
        frame[i + 2] = c.cr;
        frame[i + 3] = c.y;
    }
    if (frame.size() % 4 != 0) { // a lone last pixel: U, Y
        frame[frame.size() - 2] = c.cb;
        frame[frame.size() - 1] = c.y;
    }
    return frame;
}

TEST(RenderThumbnail, convertsLimitedRangeYcbcrPerColourSpace)
{
    struct Case {
        Ycc in;
        uint32_t colorSpace;
        Rgba expected;
    };
    // Limited range maps luma 16 to 0 and 235 to 255: 126 gives (126 - 16) * 255 / 219 = 128.1, so
    // 128, and luma 0 is clamped to 0. For {81, 90, 240} in space 1, red is 1.164 * 65 + 1.596 *
    // 112 = 254.4, so 254, while green and blue fall just below 0 and are clamped.
    const Case cases[] = {
        {{16, 128, 128}, 1, {0, 0, 0, 255}},   {{235, 128, 128}, 1, {255, 255, 255, 255}},
        {{0, 128, 128}, 2, {0, 0, 0, 255}},    {{126, 128, 128}, 3, {128, 128, 128, 255}},
        {{81, 90, 240}, 1, {254, 0, 0, 255}},  {{81, 90, 240}, 2, {255, 24, 0, 255}},
        {{81, 90, 240}, 3, {255, 10, 0, 255}}, {{145, 54, 34}, 1, {0, 255, 1, 255}},
        {{145, 54, 34}, 2, {0, 216, 0, 255}},  {{41, 240, 110}, 3, {0, 20, 255, 255}},
        {{63, 102, 240}, 1, {233, 0, 2, 255}}, {{63, 102, 240}, 3, {243, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        // A 2 x 1 frame is one UYVY group. Both pixels are checked, since they share their chroma
        // but have luma bytes of their own.
        const Rendered out = render(flatUyvy(2, 1, c.in), 2, 1, 2, 1, qrw_rocl_pixfmt_uyvy_422, c.colorSpace);
        ASSERT_EQ(out.result, qrw_rocl_res_ok);
        EXPECT_EQ(pixelAt(out.rgba, 2, 0, 0), c.expected)
            << int(c.in.y) << "," << int(c.in.cb) << "," << int(c.in.cr) << " in space " << c.colorSpace;
        EXPECT_EQ(pixelAt(out.rgba, 2, 1, 0), c.expected);
    }
}

TEST(RenderThumbnail, automaticColourSpaceFollowsTheSourceSize)
{
    const Ycc red{81, 90, 240};
    // The same codes decode to three different colours, mainly in green (0, 24 and 10), so the
    // pixel reveals which colour space was used.
    const Rgba bt601{254, 0, 0, 255}, bt709{255, 24, 0, 255}, bt2020{255, 10, 0, 255};
    struct Case {
        uint32_t w, h, colorSpace;
        Rgba expected;
    };
    // With space 0, frames up to 720 x 576 use BT.601, those up to 1920 x 1080 use BT.709 and
    // larger ones BT.2020. Exceeding a limit in one direction is enough, as 721 x 576 and 720 x
    // 577 show. The last two cases name a space explicitly, and it wins over the size.
    const Case cases[] = {
        {720, 576, 0, bt601},    {721, 576, 0, bt709},    {720, 577, 0, bt709},   {1920, 1080, 0, bt709},
        {1921, 1080, 0, bt2020}, {1920, 1081, 0, bt2020}, {3840, 2160, 1, bt601}, {320, 240, 3, bt2020},
    };
    for (const Case& c : cases) {
        const Rendered out = render(flatUyvy(c.w, c.h, red), c.w, c.h, 4, 4, qrw_rocl_pixfmt_uyvy_422, c.colorSpace);
        ASSERT_EQ(out.result, qrw_rocl_res_ok);
        EXPECT_EQ(pixelAt(out.rgba, 4, 3, 3), c.expected) << c.w << "x" << c.h << " space " << c.colorSpace;
    }
}

// One seeded picture in every RGB layout must come out the same.
TEST(RenderThumbnail, rgbLayoutsDecodeToThePicture)
{
    // With five pixels a row, the three-byte layout has rows of 15 bytes packed without padding,
    // so a reader that aligned rows to four bytes would fail here.
    constexpr uint32_t w = 5, h = 3;
    std::mt19937 random(7);
    std::vector<Rgba> picture(w * h);
    for (Rgba& p : picture) {
        p = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
             static_cast<uint8_t>(random())};
    }
    struct Layout {
        uint32_t format;
        std::vector<int> order; // source byte k holds channel order[k] (0 R, 1 G, 2 B, 3 A, -1 unused)
        bool keepsAlpha;
        bool bottomUp;
    };
    const Layout layouts[] = {
        {qrw_rocl_pixfmt_rgba_8888, {0, 1, 2, 3}, true, false},
        {qrw_rocl_pixfmt_bgra_8888, {2, 1, 0, 3}, true, false},
        {qrw_rocl_pixfmt_argb_8888, {3, 0, 1, 2}, true, false},
        {qrw_rocl_pixfmt_bgrx_8888, {2, 1, 0, -1}, false, false},
        {qrw_rocl_pixfmt_bgr_888_inverse_y, {2, 1, 0}, false, true},
    };
    for (const Layout& layout : layouts) {
        Bytes src;
        for (uint32_t row = 0; row < h; ++row) {
            // For the bottom-up layout, stored row 0 is the picture's last row, y = 2, and the
            // output must still come out the right way up.
            const uint32_t y = layout.bottomUp ? h - 1 - row : row;
            for (uint32_t x = 0; x < w; ++x) {
                for (int channel : layout.order) {
                    // The unused byte gets a value other than 255, so passing it through as alpha
                    // would be noticed.
                    src.push_back(channel < 0 ? 0x5A : picture[y * w + x][channel]);
                }
            }
        }
        const Rendered out = render(src, w, h, w, h, layout.format);
        ASSERT_EQ(out.result, qrw_rocl_res_ok) << layout.format;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                Rgba expected = picture[y * w + x];
                if (!layout.keepsAlpha) {
                    expected[3] = 255;
                }
                EXPECT_EQ(pixelAt(out.rgba, w, x, y), expected)
                    << "format " << layout.format << " at " << x << "," << y;
            }
        }
    }
}

// A seeded 4:2:0-compatible picture in UYVY, YUYV, NV12 and packed 10-bit
// must come out the same: each layout picks its luma and chroma bytes right.
TEST(RenderThumbnail, yuvLayoutsAgree)
{
    // Twelve pixels are two whole ten-bit groups of six, and both sizes are even for the 2 x 2
    // chroma blocks.
    constexpr uint32_t w = 12, h = 4;
    std::mt19937 random(11);
    std::vector<Ycc> picture(w * h);
    for (uint32_t y = 0; y < h; y += 2) {
        for (uint32_t x = 0; x < w; x += 2) {
            const auto cb = static_cast<uint8_t>(random()), cr = static_cast<uint8_t>(random());
            for (uint32_t k = 0; k < 4; ++k) {
                // k runs through the block as k / 2 rows down and k % 2 columns across. Luma stays
                // within 16 to 235, while chroma may take any byte value.
                picture[(y + k / 2) * w + x + k % 2] = {static_cast<uint8_t>(16 + random() % 220), cb, cr};
            }
        }
    }
    Bytes uyvy, yuyv, nv12;
    // The width is even, so a pair never spans two rows. The pair's chroma is taken from its first
    // pixel, which is right because both pixels hold the same.
    for (uint32_t i = 0; i < w * h; i += 2) {
        const Ycc a = picture[i], b = picture[i + 1];
        uyvy.insert(uyvy.end(), {a.cb, a.y, a.cr, b.y});
        yuyv.insert(yuyv.end(), {a.y, a.cb, b.y, a.cr});
    }
    for (const Ycc& p : picture) {
        nv12.push_back(p.y);
    }
    // The chroma plane follows the complete luma plane and holds one Cb, Cr pair for each 2 x 2
    // block, taken from the block's top left pixel.
    for (uint32_t y = 0; y < h; y += 2) {
        for (uint32_t x = 0; x < w; x += 2) {
            nv12.push_back(picture[y * w + x].cb);
            nv12.push_back(picture[y * w + x].cr);
        }
    }
    // The 10-bit code of an 8-bit level is four times its code; rows padded to 48 pixels.
    const auto ten = [](uint8_t v) { return uint32_t{v} * 4; };
    // 48 pixels are eight groups of 16 bytes, hence 128 bytes a row. The twelve pixels fill the
    // first 32 and the rest stays zero, so a reader must step by the padded row length.
    Bytes packed(128 * h, 0);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t g = 0; g < w / 6; ++g) {
            const Ycc* p = &picture[y * w + g * 6];
            // Each word holds three ten-bit values from bit 0 upwards and leaves its top two bits
            // zero. Chroma comes from pixels 0, 2 and 4, and each pair also serves the pixel after
            // it.
            const uint32_t words[4] = {
                ten(p[0].cb) | ten(p[0].y) << 10 | ten(p[0].cr) << 20,
                ten(p[1].y) | ten(p[2].cb) << 10 | ten(p[2].y) << 20,
                ten(p[2].cr) | ten(p[3].y) << 10 | ten(p[4].cb) << 20,
                ten(p[4].y) | ten(p[4].cr) << 10 | ten(p[5].y) << 20,
            };
            for (int k = 0; k < 16; ++k) {
                // Writes the words with the low byte first, whatever the machine's own byte order:
                // k = 5 is bits 8 to 15 of word 1.
                packed[y * 128 + g * 16 + k] = static_cast<uint8_t>(words[k / 4] >> (8 * (k % 4)));
            }
        }
    }
    // UYVY is only the yardstick for the agreement of the layouts; its colours are checked by
    // value in convertsLimitedRangeYcbcrPerColourSpace.
    const Rendered reference = render(uyvy, w, h, w, h, qrw_rocl_pixfmt_uyvy_422, 2);
    ASSERT_EQ(reference.result, qrw_rocl_res_ok);
    struct Layout {
        const char* name;
        const Bytes& bytes;
        uint32_t format;
    };
    const Layout layouts[] = {{"yuyv", yuyv, qrw_rocl_pixfmt_yuyv_422},
                              {"nv12", nv12, qrw_rocl_pixfmt_nv12},
                              {"10-bit", packed, qrw_rocl_pixfmt_uyvy_10bit_422}};
    for (const Layout& layout : layouts) {
        const Rendered out = render(layout.bytes, w, h, w, h, layout.format, 2);
        ASSERT_EQ(out.result, qrw_rocl_res_ok) << layout.name;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                EXPECT_EQ(pixelAt(out.rgba, w, x, y), pixelAt(reference.rgba, w, x, y))
                    << layout.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(RenderThumbnail, tenBitGroupUnpacksEachSlot)
{
    // Pixel 4 takes Y from w3 bits 0-9, Cb from w2 bits 20-29, Cr from w3
    // bits 10-19; 1023 becomes 255 and 512 becomes 128.
    struct Case {
        uint32_t words[4];
        uint32_t pixel;
        Rgba expected;
    };
    const uint32_t white = 1023, mid = 512;
    // Each case fills only the slots its pixel needs and leaves the others zero, so reading a
    // wrong slot changes the colour. Mid grey is 130: code 512 becomes 128, and (128 - 16) * 255 /
    // 219 = 130.4. Odd pixels take their chroma from the even pixel before them, so pixel 1 has
    // its Y in word 1 but Cb and Cr in word 0.
    const Case cases[] = {
        {{0, 0, mid << 20, white | mid << 10}, 4, {255, 255, 255, 255}},
        {{0, 0, mid << 20, mid | mid << 10}, 4, {130, 130, 130, 255}},
        {{0, 0, mid << 20, mid << 10 | mid << 20}, 5, {130, 130, 130, 255}},
        {{mid | mid << 10 | mid << 20, 0, 0, 0}, 0, {130, 130, 130, 255}},
        {{mid | mid << 20, white, 0, 0}, 1, {255, 255, 255, 255}},
        {{0, mid << 10 | mid << 20, mid, 0}, 2, {130, 130, 130, 255}},
        {{0, mid << 10, mid | white << 10, 0}, 3, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        // Even a single group needs the full padded row of 128 bytes.
        Bytes frame(128, 0);
        for (int k = 0; k < 16; ++k) {
            frame[k] = static_cast<uint8_t>(c.words[k / 4] >> (8 * (k % 4)));
        }
        const Rendered out = render(frame, 6, 1, 6, 1, qrw_rocl_pixfmt_uyvy_10bit_422, 1);
        ASSERT_EQ(out.result, qrw_rocl_res_ok);
        EXPECT_EQ(pixelAt(out.rgba, 6, c.pixel, 0), c.expected) << "pixel " << c.pixel;
    }
}

// A 10-bit code becomes the 8-bit code nearest to a quarter of it, halves
// up: the thumbnail of a 10-bit pixel is that of the 8-bit pixel it names.
TEST(RenderThumbnail, tenBitCodesTakeTheNearestEightBitCode)
{
    struct Case {
        uint32_t y, cb, cr;   // 10-bit
        uint8_t y8, cb8, cr8; // the 8-bit codes they name
    };
    // 65 / 4 = 16.25 becomes 16, and 66 / 4 = 16.5 goes up to 17. The same holds for chroma: 510 /
    // 4 = 127.5 becomes 128 and 509 / 4 = 127.25 becomes 127. Plain truncation would fail on 66,
    // 510 and 942.
    const Case cases[] = {
        {64, 512, 512, 16, 128, 128}, {940, 512, 512, 235, 128, 128}, {720, 448, 576, 180, 112, 144},
        {65, 513, 514, 16, 128, 129}, {66, 510, 509, 17, 128, 127},   {939, 511, 897, 235, 128, 224},
        {942, 129, 131, 236, 32, 33}, {801, 961, 62, 200, 240, 16},   {674, 176, 543, 169, 44, 136},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "10-bit " << c.y << " " << c.cb << " " << c.cr);
        // Word 0 holds Cb, Y and Cr of pixel 0, and the low bits of word 1 hold the Y of pixel 1.
        // Both pixels are thus the same colour, as in the UYVY group below.
        const uint32_t words[4] = {c.cb | c.y << 10 | c.cr << 20, c.y, 0, 0};
        Bytes ten(128, 0);
        for (int k = 0; k < 16; ++k) {
            ten[k] = static_cast<uint8_t>(words[k / 4] >> (8 * (k % 4)));
        }
        const Bytes eight = {c.cb8, c.y8, c.cr8, c.y8};
        for (uint32_t cs : {1u, 2u, 3u}) {
            const Rendered got = render(ten, 2, 1, 2, 1, qrw_rocl_pixfmt_uyvy_10bit_422, cs);
            const Rendered want = render(eight, 2, 1, 2, 1, qrw_rocl_pixfmt_uyvy_422, cs);
            ASSERT_EQ(got.result, qrw_rocl_res_ok);
            EXPECT_EQ(got.rgba, want.rgba) << "colour space " << cs;
        }
    }
}

// Source pixels that name their own position: R, G = x; B, A = y.
Bytes positionFrame(uint32_t w, uint32_t h)
{
    // Two bytes per coordinate are needed because the frames are wider and taller than 255. Column
    // 1919 is stored as 127 and 7, since 7 * 256 + 127 = 1919. The row's high byte travels in
    // alpha, so this works only with a format that keeps alpha.
    Bytes frame;
    frame.reserve(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            frame.insert(frame.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y),
                                       static_cast<uint8_t>(y >> 8)});
        }
    }
    return frame;
}

struct Sampled {
    uint32_t x, y;
    bool operator==(const Sampled&) const = default;
};

// Undoes the encoding of positionFrame and so returns the source pixel from which a destination
// pixel was taken. This needs sampling without blending, as a mix of two pixels would name a wrong
// position.
Sampled sampledAt(const Bytes& rgba, uint32_t width, uint32_t x, uint32_t y)
{
    const Rgba p = pixelAt(rgba, width, x, y);
    return {p[0] + 256u * p[1], p[2] + 256u * p[3]};
}

TEST(RenderThumbnail, samplingReachesBothEnds)
{
    struct Case {
        uint32_t srcW, srcH, dstW, dstH;
        Sampled firstCorner, lastCorner;
    };
    // The first and last destination pixels must come from the first and last source pixels. Where
    // the destination has a single column or row, there is no last one to stretch to and source
    // index 0 is used.
    const Case cases[] = {
        {1920, 1080, 160, 90, {0, 0}, {1919, 1079}},
        {1920, 1080, 1920, 1080, {0, 0}, {1919, 1079}},
        {2, 2, 5, 4, {0, 0}, {1, 1}},       // upscaling repeats
        {640, 480, 1, 3, {0, 0}, {0, 479}}, // one column: source column 0
        {640, 480, 3, 1, {0, 0}, {639, 0}}, // one row: source row 0
    };
    for (const Case& c : cases) {
        const Rendered out =
            render(positionFrame(c.srcW, c.srcH), c.srcW, c.srcH, c.dstW, c.dstH, qrw_rocl_pixfmt_rgba_8888);
        ASSERT_EQ(out.result, qrw_rocl_res_ok);
        EXPECT_EQ(sampledAt(out.rgba, c.dstW, 0, 0), c.firstCorner) << c.srcW << "x" << c.srcH;
        EXPECT_EQ(sampledAt(out.rgba, c.dstW, c.dstW - 1, c.dstH - 1), c.lastCorner) << c.srcW << "x" << c.srcH;
        for (uint32_t y = 0; y < c.dstH; ++y) {
            // Starts at 1 because each pixel is compared with its left neighbour: source columns
            // may repeat but must never go back. With a one-column destination the loop has
            // nothing to compare.
            for (uint32_t x = 1; x < c.dstW; ++x) {
                const Sampled left = sampledAt(out.rgba, c.dstW, x - 1, y), here = sampledAt(out.rgba, c.dstW, x, y);
                ASSERT_LE(left.x, here.x);
                ASSERT_EQ(left.y, here.y) << "one source row per destination row";
            }
        }
    }
}

TEST(RenderThumbnail, bottomUpRowsNeverReadRowMinusOne)
{
    // 4 rows to 22: the last destination row's source row rounds to just
    // below 0 and must land on stored row 0.
    struct Case {
        uint32_t srcH, dstH;
    };
    for (const Case c : {Case{4, 22}, Case{1080, 90}, Case{5, 5}}) {
        constexpr uint32_t w = 2;
        Bytes src;
        for (uint32_t stored = 0; stored < c.srcH; ++stored) {
            for (uint32_t x = 0; x < w; ++x) {
                // Bytes are blue, green, red, so the stored row's number sits in green (high byte)
                // and red (low byte). Row 1079 is 4 and 55, which storedRow reads back as 55 + 256
                // * 4.
                src.insert(src.end(), {0, static_cast<uint8_t>(stored >> 8), static_cast<uint8_t>(stored)});
            }
        }
        const Rendered out = render(src, w, c.srcH, w, c.dstH, qrw_rocl_pixfmt_bgr_888_inverse_y);
        ASSERT_EQ(out.result, qrw_rocl_res_ok);
        const auto storedRow = [&](uint32_t y) {
            const Rgba p = pixelAt(out.rgba, w, 0, y);
            return p[0] + 256u * p[1];
        };
        EXPECT_EQ(storedRow(0), c.srcH - 1) << "the first row comes from the last stored row";
        EXPECT_EQ(storedRow(c.dstH - 1), 0u) << "the last row comes from stored row 0";
    }
}

TEST(RenderThumbnail, rejectsWithoutWriting)
{
    const Bytes frame(64 * 4, 0x40);
    struct Case {
        const char* name;
        const Bytes* src;
        uint32_t srcW, srcH, format, colorSpace, expected;
    };
    // Each case has one wrong argument and is otherwise valid, so the expected result can be
    // traced to that argument. An unsupported format and a bad parameter give different results.
    const Case cases[] = {
        {"rgb_888", &frame, 8, 8, qrw_rocl_pixfmt_rgb_888, 0, qrw_rocl_res_format_not_supported},
        {"format 0", &frame, 8, 8, qrw_rocl_pixfmt_none, 0, qrw_rocl_res_format_not_supported},
        {"format 11", &frame, 8, 8, 11, 0, qrw_rocl_res_format_not_supported},
        {"largest format", &frame, 8, 8, UINT32_MAX, 0, qrw_rocl_res_format_not_supported},
        {"source width 0", &frame, 0, 8, qrw_rocl_pixfmt_rgba_8888, 0, qrw_rocl_res_invalid_parameters},
        {"source height 0", &frame, 8, 0, qrw_rocl_pixfmt_uyvy_422, 0, qrw_rocl_res_invalid_parameters},
        {"colour space 4", &frame, 8, 8, qrw_rocl_pixfmt_nv12, 4, qrw_rocl_res_invalid_parameters},
        {"no source", nullptr, 8, 8, qrw_rocl_pixfmt_rgba_8888, 0, qrw_rocl_res_invalid_parameters},
    };
    for (const Case& c : cases) {
        Bytes dst(4 * 4 * 4, untouched);
        const uint32_t result = RenderThumbnail(c.src != nullptr ? c.src->data() : nullptr, FrameSize{c.srcW, c.srcH},
                                                dst.data(), FrameSize{4, 4}, c.format, c.colorSpace);
        EXPECT_EQ(result, c.expected) << c.name;
        // The whole destination is compared with the marker, so even a partial write before the
        // rejection fails.
        EXPECT_EQ(dst, Bytes(dst.size(), untouched)) << c.name;
    }
    // An empty destination writes nothing and succeeds, whatever the format.
    for (const FrameSize empty : {FrameSize{0, 4}, FrameSize{4, 0}}) {
        // Format none is refused for a real destination, so success here means that the empty size
        // is decided before the format is looked at. The null destination is accepted for the same
        // reason.
        EXPECT_EQ(RenderThumbnail(frame.data(), FrameSize{8, 8}, nullptr, empty, qrw_rocl_pixfmt_none, 0),
                  qrw_rocl_res_ok);
    }
}

// Frames whose last chroma byte is not part of the frame: reads stay inside
// it and the missing chroma is neutral.
TEST(RenderThumbnail, oddSizedChromaStaysInsideTheFrame)
{
    // Luma 126 with neutral chroma gives exactly 128 in all channels. If a missing chroma byte
    // were replaced by anything far from 128, the pixel would take on a tint.
    const Ycc grey{126, 128, 128};
    const Rgba greyRgb{128, 128, 128, 255};
    struct Case {
        const char* name;
        Bytes frame;
        uint32_t w, h, format;
        uint32_t x, y;
        Rgba expected;
    };
    const Case cases[] = {
        // U0 Y0 V0 Y1 U2 Y2: pixel 2 has Cb but no Cr.
        {"uyvy 3x1", {128, 126, 128, 126, 128, 126}, 3, 1, qrw_rocl_pixfmt_uyvy_422, 2, 0, greyRgb},
        {"yuyv 3x1", {126, 128, 126, 128, 126, 128}, 3, 1, qrw_rocl_pixfmt_yuyv_422, 2, 0, greyRgb},
        {"uyvy 3x3", flatUyvy(3, 3, grey), 3, 3, qrw_rocl_pixfmt_uyvy_422, 2, 2, greyRgb},
        // 9 bytes: 6 of luma, 3 of chroma.
        {"nv12 3x2", {126, 126, 126, 126, 126, 126, 128, 128, 128}, 3, 2, qrw_rocl_pixfmt_nv12, 2, 0, greyRgb},
        {"nv12 2x3", {126, 126, 126, 126, 126, 126, 128, 128, 128}, 2, 3, qrw_rocl_pixfmt_nv12, 1, 2, greyRgb},
        {"nv12 3x3",
         [] {
             // 3 x 3 takes 9 luma bytes and half as many for chroma, 4.5 rounded up to 5. Two rows
             // of two full chroma pairs would need 8, so some of the chroma is not in the frame.
             Bytes b(9, 126);
             b.insert(b.end(), 5, 128);
             return b;
         }(),
         3, 3, qrw_rocl_pixfmt_nv12, 2, 2, greyRgb},
    };
    for (const Case& c : cases) {
        const Rendered out = render(c.frame, c.w, c.h, c.w, c.h, c.format, 1);
        ASSERT_EQ(out.result, qrw_rocl_res_ok) << c.name;
        EXPECT_EQ(pixelAt(out.rgba, c.w, c.x, c.y), c.expected) << c.name;
        EXPECT_EQ(pixelAt(out.rgba, c.w, 0, 0), greyRgb) << c.name;
    }
}

} // namespace

namespace {

// A frame in a buffer of exactly its bytes, with nothing readable after it:
// a count one byte too large faults at once. The two rows sampled take every
// column of the first and last rows, where the chroma offsets reach the end.
TEST(RenderThumbnail, nv12ReadsNoByteBeyondTheExactCount)
{
    using qrw::renderer::testing::GuardedBytes;
    for (const auto size : qrw::renderer::testing::kNv12RoundingSizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const uint64_t exact = qrw::renderer::testing::exactNv12Bytes(size);
        // Confirms that the size is of use here: single precision has to give a larger count than
        // the exact one, or a wrong count would not reach past the buffer and the test would prove
        // nothing.
        ASSERT_GT(qrw::renderer::testing::singlePrecisionNv12Bytes(size), exact);
        GuardedBytes frame(exact);
        std::fill(frame.data(), frame.data() + exact, uint8_t{128});
        // Two destination rows at full width are enough to reach the first and last source rows,
        // and they keep the output small for very large frames.
        Bytes out(size_t{size.width} * 2 * 4, untouched);
        ASSERT_EQ(RenderThumbnail(frame.data(), FrameSize{size.width, size.height}, out.data(),
                                  FrameSize{size.width, 2}, qrw_rocl_pixfmt_nv12, 0),
                  0u);
        // The marker is not 255, so an alpha of 255 in the last pixel shows that the call wrote
        // through to the end.
        EXPECT_EQ(pixelAt(out, size.width, size.width - 1, 1)[3], 255);
    }
}

} // namespace
