#include "pixel_format.h"

#include <frame_byte_count.h>

#include <cstdint>

namespace qrw {

std::optional<std::int64_t> packedRowBytes(qrw_rocl_pixfmt_e format, std::int64_t width)
{
    switch (format) {
    case qrw_rocl_pixfmt_rgba_8888:
    case qrw_rocl_pixfmt_bgra_8888:
    case qrw_rocl_pixfmt_argb_8888:
    case qrw_rocl_pixfmt_bgrx_8888:
        return width * 4;
    case qrw_rocl_pixfmt_bgr_888_inverse_y:
    case qrw_rocl_pixfmt_rgb_888:
        return width * 3;
    case qrw_rocl_pixfmt_uyvy_422:
    case qrw_rocl_pixfmt_yuyv_422:
        return width * 2;
    case qrw_rocl_pixfmt_nv12:
        return width;
    case qrw_rocl_pixfmt_uyvy_10bit_422:
        // The renderer's own rule, which its kernels read by (callers pass no negative width).
        return static_cast<std::int64_t>(tenBitRowBytes(static_cast<std::uint64_t>(width)));
    case qrw_rocl_pixfmt_none:
        break;
    }
    return std::nullopt;
}

std::optional<std::int64_t> frameByteSize(qrw_rocl_pixfmt_e format, std::int64_t width, std::int64_t height)
{
    // The renderer's own count, so a buffer sized here is never read past.
    if (width < 0 || height < 0 || width > UINT32_MAX || height > UINT32_MAX || !packedRowBytes(format, width)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(
        frameByteCount(format, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
}

qrw_rocl_pixfmt_e fourccToPixelFormat(NDIlib_FourCC_video_type_e fourcc)
{
    switch (fourcc) {
    case NDIlib_FourCC_video_type_UYVY:
        return qrw_rocl_pixfmt_uyvy_422;
    case NDIlib_FourCC_video_type_NV12:
        return qrw_rocl_pixfmt_nv12;
    case NDIlib_FourCC_video_type_BGRA:
        return qrw_rocl_pixfmt_bgra_8888;
    case NDIlib_FourCC_video_type_BGRX:
        return qrw_rocl_pixfmt_bgrx_8888;
    case NDIlib_FourCC_video_type_RGBA:
    case NDIlib_FourCC_video_type_RGBX:
        return qrw_rocl_pixfmt_rgba_8888;
    default:
        return qrw_rocl_pixfmt_none;
    }
}

bool isThumbnailFormat(qrw_rocl_pixfmt_e format)
{
    switch (format) {
    // RGBA frames (FourCC RGBA and RGBX) get thumbnails as well: the
    // thumbnail renderer decodes them like the other 8-bit formats.
    case qrw_rocl_pixfmt_rgba_8888:
    case qrw_rocl_pixfmt_uyvy_422:
    case qrw_rocl_pixfmt_bgra_8888:
    case qrw_rocl_pixfmt_bgrx_8888:
    case qrw_rocl_pixfmt_nv12:
    case qrw_rocl_pixfmt_bgr_888_inverse_y:
    case qrw_rocl_pixfmt_yuyv_422:
    case qrw_rocl_pixfmt_argb_8888:
    case qrw_rocl_pixfmt_uyvy_10bit_422:
        return true;
    default:
        return false;
    }
}

} // namespace qrw
