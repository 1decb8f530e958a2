#pragma once

#include "enum_info.h"

#include <string>

namespace qrw {

// The camera capture's video formats, numbered 0 to 67. Camera sources
// cannot be opened in this program; the table is what a camera source's
// FourCC would be shown by.
enum class qrw_cam_video_format_e {
    vf_RGB8,
    vf_RGB24,
    vf_RGB32,
    vf_RGB555,
    vf_RGB565,
    vf_ARGB32,
    vf_A2R10G10B10,
    vf_A16B16G16R16F,
    vf_AI44,
    vf_AYUV,
    vf_I420,
    vf_IYUV,
    vf_NV11,
    vf_NV12,
    vf_NV21,
    vf_UYVY,
    vf_Y41P,
    vf_Y41T,
    vf_Y42T,
    vf_YUY2,
    vf_YVU9,
    vf_YV12,
    vf_YVYU,
    vf_P010,
    vf_P016,
    vf_P210,
    vf_P216,
    vf_v210,
    vf_v216,
    vf_v40,
    vf_Y210,
    vf_Y216,
    vf_Y40,
    vf_Y416,
    vf_L8,
    vf_L16,
    vf_D16,
    vf_dv25,
    vf_dv50,
    vf_dvc,
    vf_dvh1,
    vf_dvhd,
    vf_dvsd,
    vf_dvsl,
    vf_H263,
    vf_H264,
    vf_H265,
    vf_H264ES,
    vf_HEVC,
    vf_HEVS,
    vf_M4S2,
    vf_MJPG,
    vf_MP43,
    vf_MP4S,
    vf_MP4V,
    vf_MPEG2,
    vf_VP80,
    vf_VP90,
    vf_MPG1,
    vf_MSS1,
    vf_MSS2,
    vf_WMV1,
    vf_WMV2,
    vf_WMV3,
    vf_WVC1,
    vf_O420,
    vf_AV1,
    vf_unknown,
};

template <>
struct EnumInfo<qrw_cam_video_format_e> {
    static constexpr std::string_view name = "qrw_cam_video_format_e";
    static constexpr std::array<std::string_view, 68> values = {
        "vf_RGB8", "vf_RGB24", "vf_RGB32", "vf_RGB555",  "vf_RGB565", "vf_ARGB32", "vf_A2R10G10B10", "vf_A16B16G16R16F",
        "vf_AI44", "vf_AYUV",  "vf_I420",  "vf_IYUV",    "vf_NV11",   "vf_NV12",   "vf_NV21",        "vf_UYVY",
        "vf_Y41P", "vf_Y41T",  "vf_Y42T",  "vf_YUY2",    "vf_YVU9",   "vf_YV12",   "vf_YVYU",        "vf_P010",
        "vf_P016", "vf_P210",  "vf_P216",  "vf_v210",    "vf_v216",   "vf_v40",    "vf_Y210",        "vf_Y216",
        "vf_Y40",  "vf_Y416",  "vf_L8",    "vf_L16",     "vf_D16",    "vf_dv25",   "vf_dv50",        "vf_dvc",
        "vf_dvh1", "vf_dvhd",  "vf_dvsd",  "vf_dvsl",    "vf_H263",   "vf_H264",   "vf_H265",        "vf_H264ES",
        "vf_HEVC", "vf_HEVS",  "vf_M4S2",  "vf_MJPG",    "vf_MP43",   "vf_MP4S",   "vf_MP4V",        "vf_MPEG2",
        "vf_VP80", "vf_VP90",  "vf_MPG1",  "vf_MSS1",    "vf_MSS2",   "vf_WMV1",   "vf_WMV2",        "vf_WMV3",
        "vf_WVC1", "vf_O420",  "vf_AV1",   "vf_unknown",
    };
};

// Raises ArgumentError "Unknown value for qrw_cam_video_format_e: <number>".
qrw_cam_video_format_e cameraVideoFormatFromValue(std::int64_t value);
// The value's name without "vf_"; "H264_ES", "420O", "AV01" and "Unknown"
// for the four whose names do not read so.
std::string cameraVideoFormatDisplayName(qrw_cam_video_format_e format);

} // namespace qrw
