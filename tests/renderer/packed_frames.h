#pragma once

// Test frames in the renderer's Y'CbCr layouts, built from video codes.

#include "renderer/kernel_reference.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qrw::reference {

// A picture as video codes: Y' of every pixel, Cb and Cr of each pixel
// pair (taken from its even pixel).
struct YcbcrPixel {
    std::uint32_t y, cb, cr;
};

// Packed 10-bit 4:2:2: six pixels in four little-endian words, rows of whole
// 48-pixel blocks; the codes are 10-bit.
inline Bytes packTenBit(const std::vector<YcbcrPixel>& picture, std::uint32_t w, std::uint32_t h)
{
    Bytes out(frameBytes(PixelFormat::uyvy10bit422, w, h), 0);
    const std::size_t rowGroups = (std::size_t{w} + 47) / 48 * 8;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t g = 0; g * 6 < w; ++g) {
            const auto at = [&](std::uint32_t k) { return picture[std::size_t{y} * w + std::min(g * 6 + k, w - 1)]; };
            const std::uint32_t words[4] = {
                at(0).cb | at(0).y << 10 | at(0).cr << 20,
                at(1).y | at(2).cb << 10 | at(2).y << 20,
                at(2).cr | at(3).y << 10 | at(4).cb << 20,
                at(4).y | at(4).cr << 10 | at(5).y << 20,
            };
            for (int k = 0; k < 16; ++k) {
                out[(g + rowGroups * y) * 16 + k] = static_cast<std::uint8_t>(words[k / 4] >> (8 * (k % 4)));
            }
        }
    }
    return out;
}

// UYVY of an even number of pixels; the codes are 8-bit.
inline Bytes packUyvy(const std::vector<YcbcrPixel>& picture)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < picture.size(); i += 2) {
        out.insert(out.end(), {static_cast<std::uint8_t>(picture[i].cb), static_cast<std::uint8_t>(picture[i].y),
                               static_cast<std::uint8_t>(picture[i].cr), static_cast<std::uint8_t>(picture[i + 1].y)});
    }
    return out;
}

// YUYV of an even number of pixels; the codes are 8-bit.
inline Bytes packYuyv(const std::vector<YcbcrPixel>& picture)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < picture.size(); i += 2) {
        out.insert(out.end(), {static_cast<std::uint8_t>(picture[i].y), static_cast<std::uint8_t>(picture[i].cb),
                               static_cast<std::uint8_t>(picture[i + 1].y), static_cast<std::uint8_t>(picture[i].cr)});
    }
    return out;
}

// NV12 of even width and height: the Y' plane, then Cb and Cr of each 2 x 2
// block (taken from its top-left pixel); the codes are 8-bit.
inline Bytes packNv12(const std::vector<YcbcrPixel>& picture, std::uint32_t w, std::uint32_t h)
{
    Bytes out;
    for (const YcbcrPixel& p : picture) {
        out.push_back(static_cast<std::uint8_t>(p.y));
    }
    for (std::uint32_t y = 0; y < h; y += 2) {
        for (std::uint32_t x = 0; x < w; x += 2) {
            const YcbcrPixel& p = picture[std::size_t{y} * w + x];
            out.insert(out.end(), {static_cast<std::uint8_t>(p.cb), static_cast<std::uint8_t>(p.cr)});
        }
    }
    return out;
}

} // namespace qrw::reference
