#pragma once

#include <ndi_abi.h>
#include <qrw_renderer_opencl.h>

#include <cstdint>
#include <optional>

// Sizes and mappings of the renderer's pixel formats, shared by the frame
// road, the still file and the thumbnails.
namespace qrw {

// Largest width or height accepted from a peer or a still file.
inline constexpr std::int64_t kMaxFrameDimension = 16384;

// Bytes of one tightly packed raw frame, in 64-bit arithmetic; none for
// qrw_rocl_pixfmt_none (or a value outside the enum).
std::optional<std::int64_t> frameByteSize(qrw_rocl_pixfmt_e format, std::int64_t width, std::int64_t height);

// Bytes of one packed row of the first plane; none where the format has no
// whole-byte row (none, and the 10-bit format's 48-pixel blocks are rows too).
std::optional<std::int64_t> packedRowBytes(qrw_rocl_pixfmt_e format, std::int64_t width);

// The renderer format of an NDI frame, or qrw_rocl_pixfmt_none.
qrw_rocl_pixfmt_e fourccToPixelFormat(NDIlib_FourCC_video_type_e fourcc);

// The formats the CPU thumbnail renderer takes.
bool isThumbnailFormat(qrw_rocl_pixfmt_e format);

} // namespace qrw
