#pragma once

// Bytes of one tightly packed frame of each pixel format: the one rule that
// the renderer (which sizes its source buffer and bounds its reads by it)
// and the application (which sizes the raw frames it hands over) both
// compile. Exact 64-bit integer arithmetic, so no width and height of 32
// bits rounds or wraps.

#include "../kernels/pixel_rules.h"
#include "qrw_renderer_opencl.h"

#include <cstdint>

namespace qrw {

// The NV12 and packed 10-bit rules are the kernels' own (pixel_rules.h).
using renderer::nv12FrameBytes;
using renderer::tenBitRowBytes;

// 0 for format 0 or above 10.
constexpr uint64_t frameByteCount(uint32_t pixelFormat, uint32_t width, uint32_t height)
{
    const uint64_t pixels = uint64_t{width} * height;
    switch (pixelFormat) {
    case qrw_rocl_pixfmt_rgba_8888:
    case qrw_rocl_pixfmt_bgra_8888:
    case qrw_rocl_pixfmt_argb_8888:
    case qrw_rocl_pixfmt_bgrx_8888:
        return pixels * 4;
    case qrw_rocl_pixfmt_bgr_888_inverse_y:
    case qrw_rocl_pixfmt_rgb_888:
        return pixels * 3;
    case qrw_rocl_pixfmt_uyvy_422:
    case qrw_rocl_pixfmt_yuyv_422:
        return pixels * 2;
    case qrw_rocl_pixfmt_nv12:
        return nv12FrameBytes(width, height);
    case qrw_rocl_pixfmt_uyvy_10bit_422:
        return tenBitRowBytes(width) * height;
    default:
        return 0;
    }
}

} // namespace qrw
