/*
 * Checks camera format numbers and gives formats their display text, mostly cut from the enum's
 * name table.
 */
#include "camera_video_format.h"

namespace qrw {

qrw_cam_video_format_e cameraVideoFormatFromValue(std::int64_t value)
{
    return enumFromValue<qrw_cam_video_format_e>(value);
}

std::string cameraVideoFormatDisplayName(qrw_cam_video_format_e format)
{
    switch (format) {
    case qrw_cam_video_format_e::vf_H264ES:
        return "H264_ES";
    case qrw_cam_video_format_e::vf_O420:
        return "420O";
    case qrw_cam_video_format_e::vf_AV1:
        return "AV01";
    case qrw_cam_video_format_e::vf_unknown:
        return "Unknown";
    default:
        break;
    }
    // The enum value is the index into the name array, so both must keep the same order: vf_NV12
    // is 13 and gives "NV12".
    const std::string_view name = EnumInfo<qrw_cam_video_format_e>::values[static_cast<std::size_t>(format)];
    return std::string(name.substr(3));
}

} // namespace qrw
