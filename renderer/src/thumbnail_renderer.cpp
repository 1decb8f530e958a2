#include "thumbnail_renderer.h"

#include "pixel_decode.h"
#include "thumbnail_team.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qrw::renderer {

namespace {

struct ThumbnailJob {
    const uint8_t* src;
    uint64_t srcBytes;
    uint32_t srcW;
    uint32_t srcH;
    uint8_t* dst;
    uint32_t dstW;
    float scaleX;
    float scaleY;
    uint32_t colorSpace;

    uint8_t chroma(uint64_t offset) const { return offset < srcBytes ? src[offset] : kChromaZero; }
};

inline void writePixel(uint8_t* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

inline void writePixel(uint8_t* out, Rgb8 rgb)
{
    writePixel(out, rgb.r, rgb.g, rgb.b, 255);
}

template <uint32_t Format>
void decodePixel(const ThumbnailJob& job, uint32_t sx, uint32_t sy, uint32_t row, uint8_t* out)
{
    const uint64_t i = static_cast<uint64_t>(sy) * job.srcW + sx;
    const uint8_t* s = job.src;
    if constexpr (Format == qrw_rocl_pixfmt_rgba_8888) {
        writePixel(out, s[4 * i], s[4 * i + 1], s[4 * i + 2], s[4 * i + 3]);
    } else if constexpr (Format == qrw_rocl_pixfmt_bgra_8888) {
        writePixel(out, s[4 * i + 2], s[4 * i + 1], s[4 * i], s[4 * i + 3]);
    } else if constexpr (Format == qrw_rocl_pixfmt_argb_8888) {
        writePixel(out, s[4 * i + 1], s[4 * i + 2], s[4 * i + 3], s[4 * i]);
    } else if constexpr (Format == qrw_rocl_pixfmt_bgrx_8888) {
        writePixel(out, s[4 * i + 2], s[4 * i + 1], s[4 * i], 255);
    } else if constexpr (Format == qrw_rocl_pixfmt_bgr_888_inverse_y) {
        const uint64_t j = static_cast<uint64_t>(row) * job.srcW + sx;
        writePixel(out, s[3 * j + 2], s[3 * j + 1], s[3 * j], 255);
    } else if constexpr (Format == qrw_rocl_pixfmt_uyvy_422) {
        const bool even = (i % 2) == 0;
        const int y = s[2 * i + 1];
        const int cb = job.chroma(even ? 2 * i : 2 * i - 2);
        const int cr = job.chroma(even ? 2 * i + 2 : 2 * i);
        writePixel(out, ycbcrToRgb(y, cb, cr, job.colorSpace));
    } else if constexpr (Format == qrw_rocl_pixfmt_yuyv_422) {
        const bool even = (i % 2) == 0;
        const int y = s[2 * i];
        const int cb = job.chroma(even ? 2 * i + 1 : 2 * i - 1);
        const int cr = job.chroma(even ? 2 * i + 3 : 2 * i + 1);
        writePixel(out, ycbcrToRgb(y, cb, cr, job.colorSpace));
    } else if constexpr (Format == qrw_rocl_pixfmt_nv12) {
        const uint64_t lumaBytes = static_cast<uint64_t>(job.srcW) * job.srcH;
        const float pair = std::floor(static_cast<float>(sx) / 2.0f)
                           + std::floor(static_cast<float>(sy) / 2.0f) * (static_cast<float>(job.srcW) / 2.0f);
        const uint64_t c = lumaBytes + 2 * static_cast<uint64_t>(std::trunc(pair));
        writePixel(out, ycbcrToRgb(s[i], job.chroma(c), job.chroma(c + 1), job.colorSpace));
    } else if constexpr (Format == qrw_rocl_pixfmt_uyvy_10bit_422) {
        const uint64_t groupIndex = sx / kTenBitGroupPixels + tenBitRowBytes(job.srcW) / tenBitGroupBytes * sy;
        const YcbcrCodes codes = unpackTenBitGroup(s + groupIndex * tenBitGroupBytes, sx % kTenBitGroupPixels);
        writePixel(out, ycbcrToRgb(tenBitTo8(codes.y), tenBitTo8(codes.cb), tenBitTo8(codes.cr), job.colorSpace));
    }
}

// Destination row y: sy = floor(y * scaleY), sx = floor(x * scaleX), clamped
// to the source so no read leaves the frame.
template <uint32_t Format>
void renderThumbnailRow(const ThumbnailJob& job, uint32_t y)
{
    // Products are never negative, so truncation is floor.
    const auto sy = std::min(static_cast<uint32_t>(static_cast<float>(y) * job.scaleY), job.srcH - 1);
    uint32_t row = sy;
    if constexpr (Format == qrw_rocl_pixfmt_bgr_888_inverse_y) {
        // Rows are stored bottom-up.
        const float flipped = std::floor(static_cast<float>(job.srcH - 1) - static_cast<float>(y) * job.scaleY);
        row = static_cast<uint32_t>(std::clamp(flipped, 0.0f, static_cast<float>(job.srcH - 1)));
    }
    uint8_t* out = job.dst + static_cast<size_t>(y) * job.dstW * 4;
    for (uint32_t x = 0; x < job.dstW; ++x, out += 4) {
        const auto sx = std::min(static_cast<uint32_t>(static_cast<float>(x) * job.scaleX), job.srcW - 1);
        decodePixel<Format>(job, sx, sy, row, out);
    }
}

// Up to this many destination pixels (a 160 x 90 thumbnail and more) the
// rows run on the caller's thread: a team would cost more than it saves.
constexpr uint64_t kSequentialPixels = 1u << 16;

template <uint32_t Format>
void renderThumbnailRows(const ThumbnailJob& job, uint32_t dstH)
{
    const auto rows = static_cast<int64_t>(dstH);
    if (static_cast<uint64_t>(job.dstW) * dstH <= kSequentialPixels) {
        for (int64_t y = 0; y < rows; ++y) {
            renderThumbnailRow<Format>(job, static_cast<uint32_t>(y));
        }
        return;
    }
    ThumbnailTeam::shared().run([&job, rows] {
#pragma omp parallel for schedule(static)
        for (int64_t y = 0; y < rows; ++y) {
            renderThumbnailRow<Format>(job, static_cast<uint32_t>(y));
        }
    });
}

float scaleFactor(uint32_t srcExtent, uint32_t dstExtent)
{
    if (dstExtent == 1) {
        return 0.0f;
    }
    return static_cast<float>(srcExtent - 1) / static_cast<float>(dstExtent - 1);
}

} // namespace

uint32_t renderThumbnail(const uint8_t* src, FrameSize srcSize, uint8_t* dst, FrameSize dstSize, uint32_t pixelFormat,
                         uint32_t colorSpace)
{
    if (dstSize.width == 0 || dstSize.height == 0) {
        return qrw_rocl_res_ok;
    }
    const bool supported = pixelFormat >= qrw_rocl_pixfmt_rgba_8888 && pixelFormat <= qrw_rocl_pixfmt_uyvy_10bit_422
                           && pixelFormat != qrw_rocl_pixfmt_rgb_888;
    if (!supported) {
        return qrw_rocl_res_format_not_supported;
    }
    if (src == nullptr || dst == nullptr || srcSize.width == 0 || srcSize.height == 0
        || colorSpace > qrw_rocl_colorspace_bt2020) {
        return qrw_rocl_res_invalid_parameters;
    }

    const ThumbnailJob job{
        src,
        frameByteCount(pixelFormat, srcSize.width, srcSize.height),
        srcSize.width,
        srcSize.height,
        dst,
        dstSize.width,
        scaleFactor(srcSize.width, dstSize.width),
        scaleFactor(srcSize.height, dstSize.height),
        resolveColorSpace(colorSpace, srcSize.width, srcSize.height),
    };
    switch (pixelFormat) {
    case qrw_rocl_pixfmt_rgba_8888:
        renderThumbnailRows<qrw_rocl_pixfmt_rgba_8888>(job, dstSize.height);
        break;
    case qrw_rocl_pixfmt_bgra_8888:
        renderThumbnailRows<qrw_rocl_pixfmt_bgra_8888>(job, dstSize.height);
        break;
    case qrw_rocl_pixfmt_argb_8888:
        renderThumbnailRows<qrw_rocl_pixfmt_argb_8888>(job, dstSize.height);
        break;
    case qrw_rocl_pixfmt_bgrx_8888:
        renderThumbnailRows<qrw_rocl_pixfmt_bgrx_8888>(job, dstSize.height);
        break;
    case qrw_rocl_pixfmt_bgr_888_inverse_y:
        renderThumbnailRows<qrw_rocl_pixfmt_bgr_888_inverse_y>(job, dstSize.height);
        break;
    case qrw_rocl_pixfmt_uyvy_422:
        renderThumbnailRows<qrw_rocl_pixfmt_uyvy_422>(job, dstSize.height);
        break;
    case qrw_rocl_pixfmt_yuyv_422:
        renderThumbnailRows<qrw_rocl_pixfmt_yuyv_422>(job, dstSize.height);
        break;
    case qrw_rocl_pixfmt_nv12:
        renderThumbnailRows<qrw_rocl_pixfmt_nv12>(job, dstSize.height);
        break;
    default:
        renderThumbnailRows<qrw_rocl_pixfmt_uyvy_10bit_422>(job, dstSize.height);
        break;
    }
    return qrw_rocl_res_ok;
}

} // namespace qrw::renderer
