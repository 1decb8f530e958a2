/*
 * Compares the host's conversion of RGBA bytes with Qt's own, pixel by pixel, and checks the
 * opaque flag that goes with the image format. A case builds one byte buffer with rgbaPixels and
 * gives it both to TextureImage::fromRgba and to qtReference, so a difference can only come from
 * the conversions. The second test converts two frames into one image and checks that nothing of
 * the first is left.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <vector>

#include "qrw_host/texture_image.h"

namespace qrw::host {
namespace {

// RGBA bytes of width x height pixels; `alphaOf` gives each pixel's alpha.
template <typename Alpha>
std::vector<std::uint8_t> rgbaPixels(std::size_t width, std::size_t height, Alpha alphaOf)
{
    std::vector<std::uint8_t> bytes(width * height * 4);
    for (std::size_t i = 0; i < width * height; ++i) {
        // The channels step by different amounts and wrap modulo 256: pixel 37 has red 259 - 256 =
        // 3. As 7 and 3 are odd, a row of 256 pixels holds each red and each green value once, so
        // the 256 x 256 case pairs them all with each alpha.
        bytes[i * 4] = static_cast<std::uint8_t>(i * 7);
        bytes[i * 4 + 1] = static_cast<std::uint8_t>(255 - i * 3);
        bytes[i * 4 + 2] = static_cast<std::uint8_t>(i / 3);
        bytes[i * 4 + 3] = alphaOf(i % width, i / width);
    }
    return bytes;
}

// What Qt's own conversion makes of the same bytes.
QImage qtReference(const std::vector<std::uint8_t>& rgba, std::size_t width, std::size_t height)
{
    // The inner QImage only borrows the bytes; converting to another format allocates new ones, so
    // the result does not depend on rgba staying alive.
    return QImage(rgba.data(), static_cast<int>(width), static_cast<int>(height), static_cast<qsizetype>(width * 4),
                  QImage::Format_RGBA8888)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(TextureImage, ConvertsRgbaAsTheToolkitDoesAndTellsWhetherItIsOpaque)
{
    const struct {
        const char* name;
        std::size_t width, height;
        std::uint8_t (*alpha)(std::size_t x, std::size_t y);
        bool opaque;
    } cases[] = {
        {"opaque, a width off the vector length", 37, 3, [](std::size_t, std::size_t) -> std::uint8_t { return 255; },
         true},
        // Every value with every alpha: the premultiplication's rounding.
        {"every alpha", 256, 256, [](std::size_t, std::size_t y) { return static_cast<std::uint8_t>(y); }, false},
        {"one translucent pixel in the last row", 19, 4,
         [](std::size_t x, std::size_t y) -> std::uint8_t { return x == 18 && y == 3 ? 254 : 255; }, false},
        {"transparent", 5, 2, [](std::size_t, std::size_t) -> std::uint8_t { return 0; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rgba = rgbaPixels(c.width, c.height, c.alpha);
        const TextureImage image = TextureImage::fromRgba(rgba.data(), c.width, c.height);
        EXPECT_EQ(image.opaque, c.opaque);
        const QImage shown = image.image();
        ASSERT_EQ(shown.size(), QSize(static_cast<int>(c.width), static_cast<int>(c.height)));
        // The formats differ for an opaque image, yet the pixels below must match as whole 32-bit
        // values: with alpha 255 both hold unscaled colours under a top byte of 255.
        EXPECT_EQ(shown.format(), c.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        const QImage expected = qtReference(rgba, c.width, c.height);
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                ASSERT_EQ(reinterpret_cast<const QRgb*>(shown.constScanLine(y))[x],
                          reinterpret_cast<const QRgb*>(expected.constScanLine(y))[x])
                    << x << ", " << y;
            }
        }
    }
}

TEST(TextureImage, ANewFrameReplacesPixelsSizeAndOpacity)
{
    const auto translucent = rgbaPixels(4, 4, [](std::size_t, std::size_t) -> std::uint8_t { return 128; });
    const auto opaque = rgbaPixels(3, 2, [](std::size_t, std::size_t) -> std::uint8_t { return 255; });
    TextureImage image = TextureImage::fromRgba(translucent.data(), 4, 4);
    image.assignRgba(opaque.data(), 3, 2);
    EXPECT_TRUE(image.opaque);
    EXPECT_EQ(image.pixels, TextureImage::fromRgba(opaque.data(), 3, 2).pixels);
    EXPECT_EQ(image.image().size(), QSize(3, 2));
    EXPECT_TRUE(TextureImage{}.image().isNull());
}

} // namespace
} // namespace qrw::host
