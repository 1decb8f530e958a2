#pragma once

// Per-pixel decodes shared by the CPU thumbnail renderer and the kernels' CPU
// references: the limited-range YCbCr to RGB conversion, the 10-bit unpack and rounding
// and the automatic colour-space rule. The conversion and the 10-bit rule are
// the kernels' own whole-number rules (pixel_rules.h); frame byte counts are
// in frame_byte_count.h.

#include "../kernels/pixel_rules.h"
#include "frame_byte_count.h"
#include "qrw_renderer_opencl.h"

#include <cstdint>

namespace qrw::renderer {

struct Rgb8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

inline constexpr int kLumaBlack = QRW_STUDIO_BLACK;
inline constexpr int kChromaZero = QRW_CHROMA_ZERO;

// SD sizes up to 720 x 576, HD up to 1920 x 1080.
inline constexpr uint32_t sdMaxWidth = 720;
inline constexpr uint32_t sdMaxHeight = 576;
inline constexpr uint32_t hdMaxWidth = 1920;
inline constexpr uint32_t hdMaxHeight = 1080;

// Colour space 0 becomes BT.601, BT.709 above SD and BT.2020 above HD;
// any other value is returned as given.
constexpr uint32_t resolveColorSpace(uint32_t colorSpace, uint32_t width, uint32_t height)
{
    if (colorSpace != qrw_rocl_colorspace_none) {
        return colorSpace;
    }
    uint32_t resolved = qrw_rocl_colorspace_bt601;
    if (width > sdMaxWidth || height > sdMaxHeight) {
        resolved = qrw_rocl_colorspace_bt709;
    }
    if (width > hdMaxWidth || height > hdMaxHeight) {
        resolved = qrw_rocl_colorspace_bt2020;
    }
    return resolved;
}

// Limited-range Y'CbCr (8-bit codes) to RGB in colour space 1 to 3, by the
// kernels' fixed-point rule.
inline Rgb8 ycbcrToRgb(int y, int cb, int cr, uint32_t colorSpace)
{
    return {static_cast<uint8_t>(decodeR(y, cr, colorSpace)), static_cast<uint8_t>(decodeG(y, cb, cr, colorSpace)),
            static_cast<uint8_t>(decodeB(y, cb, colorSpace))};
}

// 10-bit code to 8 bits, by the kernels' rule.
inline uint8_t tenBitTo8(uint32_t value)
{
    return static_cast<uint8_t>(tenBitCodeToEight(value));
}

// Packed 10-bit 4:2:2: six pixels in four little-endian words of 16 bytes;
// rows of whole 48-pixel blocks (tenBitRowBytes).
inline constexpr uint32_t kTenBitGroupPixels = QRW_TEN_BIT_GROUP_PIXELS;
inline constexpr uint32_t tenBitGroupBytes = QRW_TEN_BIT_GROUP_BYTES;

struct YcbcrCodes {
    uint32_t y;
    uint32_t cb;
    uint32_t cr;
};

// Y, Cb, Cr (10-bit) of pixel k (0 to 5) of the group at `group`.
inline YcbcrCodes unpackTenBitGroup(const uint8_t* group, uint32_t k)
{
    uint32_t w[4];
    for (int i = 0; i < 4; ++i) {
        w[i] = static_cast<uint32_t>(group[4 * i]) | (static_cast<uint32_t>(group[4 * i + 1]) << 8)
               | (static_cast<uint32_t>(group[4 * i + 2]) << 16) | (static_cast<uint32_t>(group[4 * i + 3]) << 24);
    }
    const auto bits = [](uint32_t word, int shift) { return (word >> shift) & 0x3FFu; };
    switch (k) {
    case 0:
        return {bits(w[0], 10), bits(w[0], 0), bits(w[0], 20)};
    case 1:
        return {bits(w[1], 0), bits(w[0], 0), bits(w[0], 20)};
    case 2:
        return {bits(w[1], 20), bits(w[1], 10), bits(w[2], 0)};
    case 3:
        return {bits(w[2], 10), bits(w[1], 10), bits(w[2], 0)};
    case 4:
        return {bits(w[3], 0), bits(w[2], 20), bits(w[3], 10)};
    default:
        return {bits(w[3], 20), bits(w[2], 20), bits(w[3], 10)};
    }
}

} // namespace qrw::renderer
