#include "packed_video_frame.h"

#include "pixel_format.h"
#include "renderer_enums.h"

#include <algorithm>
#include <cstring>

namespace qrw {

namespace {

PackedVideoFrame::Result refuse(std::string text)
{
    return {std::nullopt, std::move(text)};
}

bool dimensionInRange(std::int64_t value)
{
    return value >= 1 && value <= kMaxFrameDimension;
}

// Rows the runtime lays out at the line stride: the luma plane, and for NV12
// the interleaved chroma plane below it at the same stride.
std::int64_t strideRows(qrw_rocl_pixfmt_e format, std::int64_t height)
{
    return format == qrw_rocl_pixfmt_nv12 ? height + (height + 1) / 2 : height;
}

} // namespace

PackedVideoFrame::Result PackedVideoFrame::pack(const NDIlib_video_frame_v2_t& frame, qrw_rocl_pixfmt_e format)
{
    const std::int64_t width = frame.xres;
    const std::int64_t height = frame.yres;
    if (!dimensionInRange(width) || !dimensionInRange(height)) {
        return refuse("frame size out of range: " + std::to_string(width) + " x " + std::to_string(height)
                      + " (1 to " + std::to_string(kMaxFrameDimension) + " each)");
    }
    const auto total = frameByteSize(format, width, height);
    const auto row = packedRowBytes(format, width);
    if (!total || !row) {
        return refuse("no packed size for " + enumText(format));
    }
    if (frame.p_data == nullptr) {
        return refuse("frame without pixel data");
    }
    const std::int64_t stride = frame.line_stride_in_bytes;
    if (stride <= 0 || stride < *row) {
        return refuse("line stride of " + std::to_string(stride) + " bytes is shorter than the packed row of "
                      + std::to_string(*row) + " bytes");
    }

    PackedVideoFrame packed;
    packed.m_width = static_cast<std::int32_t>(width);
    packed.m_height = static_cast<std::int32_t>(height);
    packed.m_byteCount = *total;
    if (stride == *row) {
        packed.m_data = frame.p_data;
        return {std::move(packed), {}};
    }

    packed.m_owned.reset(allocateNativeBuffer(static_cast<std::size_t>(*total)));
    if (!packed.m_owned) {
        return refuse("could not allocate " + std::to_string(*total) + " bytes to repack a frame");
    }
    std::uint8_t* out = packed.m_owned.get();
    std::int64_t written = 0;
    const std::int64_t rows = strideRows(format, height);
    for (std::int64_t r = 0; r < rows && written < *total; ++r) {
        const std::int64_t bytes = std::min(*row, *total - written);
        std::memcpy(out + written, frame.p_data + r * stride, static_cast<std::size_t>(bytes));
        written += bytes;
    }
    packed.m_data = out;
    return {std::move(packed), {}};
}

} // namespace qrw
