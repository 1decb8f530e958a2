#pragma once

#include <ndi_abi.h>

#include <cstdint>
#include <string>

// Decoders and text forms of the NDI enums the capture workers read. A value
// outside the enum raises ArgumentError "Unknown value for <enum>: <n>".
namespace qrw {

NDIlib_frame_type_e frameTypeFromValue(std::int64_t value);
// "NDIlib_frame_type_e.NDIlib_frame_type_video" and so on.
std::string frameTypeText(NDIlib_frame_type_e type);

NDIlib_FourCC_video_type_e fourccFromValue(std::int64_t value);
// Both spellings the runtime publishes, e.g.
// "NDIlib_FourCC_video_type_e.NDIlib_FourCC_video_type_UYVY, NDIlib_FourCC_video_type_e.NDIlib_FourCC_type_UYVY".
std::string fourccText(NDIlib_FourCC_video_type_e fourcc);
// The four letters a person reads, e.g. "I420"; "max" for the enum's end.
std::string fourccLetters(NDIlib_FourCC_video_type_e fourcc);

} // namespace qrw
