#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "ndi_abi.h"

namespace qrw::ndi::test {

// One pixel as its format stores it: {Y', Cb, Cr, -} or {R', G', B', A}.
using Sample = std::array<int, 4>;

// Reads pixel (x, y) of a tightly packed frame, written from the formats'
// layouts independently of the generator.
inline Sample sampleAt(NDIlib_FourCC_video_type_e fourCC, const std::uint8_t* frame, int width, int height, int x,
                       int y)
{
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    const std::size_t xs = static_cast<std::size_t>(x);
    const std::size_t ys = static_cast<std::size_t>(y);
    switch (fourCC) {
    case NDIlib_FourCC_video_type_UYVY: {
        const std::uint8_t* pair = frame + ys * w * 2 + (xs & ~std::size_t{1}) * 2;
        return {pair[(xs % 2) != 0 ? 3 : 1], pair[0], pair[2], 0};
    }
    case NDIlib_FourCC_video_type_NV12: {
        const std::uint8_t* uv = frame + w * h + (ys / 2) * w + (xs & ~std::size_t{1});
        return {frame[ys * w + xs], uv[0], uv[1], 0};
    }
    case NDIlib_FourCC_video_type_I420: {
        const std::size_t c = (ys / 2) * (w / 2) + xs / 2;
        return {frame[ys * w + xs], frame[w * h + c], frame[w * h + (w / 2) * (h / 2) + c], 0};
    }
    case NDIlib_FourCC_video_type_BGRA: {
        const std::uint8_t* p = frame + (ys * w + xs) * 4;
        return {p[2], p[1], p[0], p[3]};
    }
    default:
        throw std::invalid_argument("no reader for this FourCC");
    }
}

} // namespace qrw::ndi::test
