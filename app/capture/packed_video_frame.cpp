#include "packed_video_frame.h"

#include "nv12_sender_rows.h"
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

// Rows a sender holds at the line stride: for NV12 the luma plane and the
// chroma rows below it.
std::int64_t senderRows(qrw_rocl_pixfmt_e format, std::int64_t height)
{
    return format == qrw_rocl_pixfmt_nv12 ? nv12SenderRows(height) : height;
}

// The renderer reads half a chroma row more than an NV12 sender of odd
// height holds: it gets the sender's last chroma row again, or neutral
// chroma when there is none (a frame one row high).
void fillMissingChroma(std::uint8_t* out, std::int64_t written, std::int64_t total, std::int64_t width,
                       std::int64_t height)
{
    constexpr std::uint8_t kNeutralChroma = 128;
    const bool hasChromaRow = written >= width * (height + 1);
    for (std::int64_t i = written; i < total; ++i) {
        out[i] = hasChromaRow ? out[i - width] : kNeutralChroma;
    }
}

} // namespace

PackedVideoFrame::Result PackedVideoFrame::pack(const NDIlib_video_frame_v2_t& frame, qrw_rocl_pixfmt_e format,
                                                const NativeAllocator& allocate)
{
    const std::int64_t width = frame.xres;
    const std::int64_t height = frame.yres;
    if (!dimensionInRange(width) || !dimensionInRange(height)) {
        return refuse("frame size out of range: " + std::to_string(width) + " x " + std::to_string(height) + " (1 to "
                      + std::to_string(kMaxFrameDimension) + " each)");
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
    // An odd NV12 height is copied: the renderer's count is more than the sender holds.
    const bool oddNv12 = format == qrw_rocl_pixfmt_nv12 && height % 2 != 0;
    if (stride == *row && !oddNv12) {
        packed.m_data = frame.p_data;
        return {std::move(packed), {}};
    }

    packed.m_owned.reset(allocate(static_cast<std::size_t>(*total)));
    if (!packed.m_owned) {
        return refuse(outOfMemoryText(*total, "to repack a frame"));
    }
    std::uint8_t* out = packed.m_owned.get();
    std::int64_t written = 0;
    const std::int64_t rows = senderRows(format, height);
    for (std::int64_t r = 0; r < rows && written < *total; ++r) {
        const std::int64_t bytes = std::min(*row, *total - written);
        std::memcpy(out + written, frame.p_data + r * stride, static_cast<std::size_t>(bytes));
        written += bytes;
    }
    fillMissingChroma(out, written, *total, width, height);
    packed.m_data = out;
    return {std::move(packed), {}};
}

} // namespace qrw
