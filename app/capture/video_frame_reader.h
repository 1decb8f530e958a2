#pragma once

#include "native_buffer.h"
#include "packed_video_frame.h"

#include <ndi_abi.h>
#include <qrw_renderer_opencl.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qrw {

// Largest width or height of a live frame: the 2-D image width of the
// reference GPU, which the renderer's images and the views' textures hold.
// A 16384 x 16384 BGRA frame would take about 1 GiB per output image.
inline constexpr std::int64_t kMaxLiveFrameDimension = 8192;

// One received video frame as the video worker renders it, or why it cannot
// be: an unknown FourCC code, a FourCC without a renderer format, a size
// past kMaxLiveFrameDimension, or what packing refuses. Reads the frame
// description only through these checks, so one frame a sender gets wrong
// costs that frame and nothing more. Lives on the worker that captured it.
struct VideoFrameRead {
    std::optional<PackedVideoFrame> packed;
    qrw_rocl_pixfmt_e format = qrw_rocl_pixfmt_none;
    NDIlib_FourCC_video_type_e fourcc = NDIlib_FourCC_video_type_max;
    // The log text of a refusal.
    std::string error;
};

VideoFrameRead readVideoFrame(const NDIlib_video_frame_v2_t& frame, const NativeAllocator& allocate);

// Rates above this are no rate.
inline constexpr double kMaxVideoFrameRate = 1000.0;

// frame_rate_N / frame_rate_D, or none when that is no rate (D of 0, a
// negative or non-finite quotient, one above kMaxVideoFrameRate): shown as
// the rate of no source.
std::optional<double> videoFrameRate(const NDIlib_video_frame_v2_t& frame);

} // namespace qrw
