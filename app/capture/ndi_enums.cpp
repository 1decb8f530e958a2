/*
 * Turns raw numbers into NDI enum values and those values into text. Two constant tables drive
 * this: each function scans one of them and, when nothing matches, ends in unknownValue(), which
 * throws. A new table entry therefore reaches decoding and text together. The FourCC maximum has
 * no letters and is handled ahead of its table.
 */
#include "ndi_enums.h"

#include "app_errors.h"

#include <array>
#include <string_view>

namespace qrw {

namespace {

// The views point at string literals, so they stay valid for the whole run.
struct FrameTypeName {
    NDIlib_frame_type_e value;
    std::string_view name;
};

constexpr std::array<FrameTypeName, 7> kFrameTypes = {{
    {NDIlib_frame_type_none, "NDIlib_frame_type_none"},
    {NDIlib_frame_type_video, "NDIlib_frame_type_video"},
    {NDIlib_frame_type_audio, "NDIlib_frame_type_audio"},
    {NDIlib_frame_type_metadata, "NDIlib_frame_type_metadata"},
    {NDIlib_frame_type_error, "NDIlib_frame_type_error"},
    {NDIlib_frame_type_status_change, "NDIlib_frame_type_status_change"},
    {NDIlib_frame_type_max, "NDIlib_frame_type_max"},
}};

struct FourccLetters {
    NDIlib_FourCC_video_type_e value;
    std::string_view letters;
};

// Keep the written array size equal to the number of entries: a larger one would add entries with
// value 0 and no letters, and 0 would then decode as a known code.
constexpr std::array<FourccLetters, 11> kFourccs = {{
    {NDIlib_FourCC_video_type_UYVY, "UYVY"},
    {NDIlib_FourCC_video_type_UYVA, "UYVA"},
    {NDIlib_FourCC_video_type_P216, "P216"},
    {NDIlib_FourCC_video_type_PA16, "PA16"},
    {NDIlib_FourCC_video_type_YV12, "YV12"},
    {NDIlib_FourCC_video_type_I420, "I420"},
    {NDIlib_FourCC_video_type_NV12, "NV12"},
    {NDIlib_FourCC_video_type_BGRA, "BGRA"},
    {NDIlib_FourCC_video_type_BGRX, "BGRX"},
    {NDIlib_FourCC_video_type_RGBA, "RGBA"},
    {NDIlib_FourCC_video_type_RGBX, "RGBX"},
}};

constexpr std::string_view kFrameTypeEnum = "NDIlib_frame_type_e";
constexpr std::string_view kFourccEnum = "NDIlib_FourCC_video_type_e";

// [[noreturn]] lets the callers end with this call without a return statement.
[[noreturn]] void unknownValue(std::string_view enumName, std::int64_t value)
{
    throw ArgumentError("Unknown value for " + std::string(enumName) + ": " + std::to_string(value));
}

} // namespace

NDIlib_frame_type_e frameTypeFromValue(std::int64_t value)
{
    for (const FrameTypeName& entry : kFrameTypes) {
        if (static_cast<std::int64_t>(entry.value) == value) {
            return entry.value;
        }
    }
    unknownValue(kFrameTypeEnum, value);
}

std::string frameTypeText(NDIlib_frame_type_e type)
{
    for (const FrameTypeName& entry : kFrameTypes) {
        if (entry.value == type) {
            return std::string(kFrameTypeEnum) + "." + std::string(entry.name);
        }
    }
    unknownValue(kFrameTypeEnum, type);
}

// Expects the code as an unsigned 32-bit number. UYVY, for example, packs its letters low byte
// first and arrives as 0x59565955, or 1498831189. A negative value matches no table entry.
NDIlib_FourCC_video_type_e fourccFromValue(std::int64_t value)
{
    if (value == NDIlib_FourCC_video_type_max) {
        return NDIlib_FourCC_video_type_max;
    }
    for (const FourccLetters& entry : kFourccs) {
        // The codes are read from a u32 field; compare them as such.
        if (static_cast<std::int64_t>(static_cast<std::uint32_t>(entry.value)) == value) {
            return entry.value;
        }
    }
    unknownValue(kFourccEnum, value);
}

std::string fourccText(NDIlib_FourCC_video_type_e fourcc)
{
    const std::string prefix = std::string(kFourccEnum) + ".";
    if (fourcc == NDIlib_FourCC_video_type_max) {
        return prefix + "NDIlib_FourCC_video_type_max";
    }
    for (const FourccLetters& entry : kFourccs) {
        if (entry.value == fourcc) {
            const std::string letters(entry.letters);
            // The two spellings differ only in "video_", so one set of letters builds both.
            return prefix + "NDIlib_FourCC_video_type_" + letters + ", " + prefix + "NDIlib_FourCC_type_" + letters;
        }
    }
    // Cast to unsigned so the message shows the number as fourccFromValue() would take it, never a
    // negative one.
    unknownValue(kFourccEnum, static_cast<std::uint32_t>(fourcc));
}

// An unknown code throws here as well, so a caller never gets an empty text.
std::string fourccLetters(NDIlib_FourCC_video_type_e fourcc)
{
    if (fourcc == NDIlib_FourCC_video_type_max) {
        return "max";
    }
    for (const FourccLetters& entry : kFourccs) {
        if (entry.value == fourcc) {
            return std::string(entry.letters);
        }
    }
    unknownValue(kFourccEnum, static_cast<std::uint32_t>(fourcc));
}

} // namespace qrw
