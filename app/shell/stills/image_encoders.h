#pragma once

#include <cstdint>
#include <vector>

// The image encoders of the still export, each from its library: libpng,
// Qt (BMP), libtiff, giflib, stb_image_write (JPEG, TGA). Every one takes width x
// height RGBA pixels, rows top to bottom, and gives the file's bytes; each
// raises FormatError when its library refuses. Any thread.
namespace qrw::imageEncoders {

struct RgbaImage {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Compression level 6, Paeth filter on every row, RGBA.
std::vector<std::uint8_t> png(const RgbaImage& image);
// Quality 100, chroma at full resolution (4:4:4).
std::vector<std::uint8_t> jpeg(const RgbaImage& image);
std::vector<std::uint8_t> bmp(const RgbaImage& image);
// RGBA, uncompressed.
std::vector<std::uint8_t> tiff(const RgbaImage& image);
// 256 colours chosen by giflib's quantiser.
std::vector<std::uint8_t> gif(const RgbaImage& image);
// Uncompressed 32-bit.
std::vector<std::uint8_t> tga(const RgbaImage& image);

} // namespace qrw::imageEncoders
