#include "video_frame_reader.h"

#include "ndi_enums.h"
#include "pixel_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace qrw {

namespace {

// Said of a frame whose pixel format the renderer has no road for.
constexpr const char* kNotMeasured = " is not a format Quarvo can measure";

std::optional<NDIlib_FourCC_video_type_e> knownFourcc(std::uint32_t code)
{
    try {
        return fourccFromValue(static_cast<std::int64_t>(code));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// "0x" and eight upper-case hex digits.
std::string hexCode(std::uint32_t code)
{
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, code, 16).ptr;
    std::string text(8 - static_cast<std::size_t>(end - digits), '0');
    text.append(digits, end);
    for (char& c : text) {
        c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    }
    return "0x" + text;
}

std::string sizeText(std::int64_t width, std::int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

VideoFrameRead readVideoFrame(const NDIlib_video_frame_v2_t& frame, const NativeAllocator& allocate)
{
    VideoFrameRead read;
    // A sender may put any 32 bits here, also past the enum's range, where
    // reading the field as the enum is undefined: read its bytes.
    std::uint32_t code = 0;
    static_assert(sizeof(frame.FourCC) == sizeof(code));
    std::memcpy(&code, &frame.FourCC, sizeof(code));
    const std::optional<NDIlib_FourCC_video_type_e> fourcc = knownFourcc(code);
    if (!fourcc) {
        read.error = "FourCC " + hexCode(code) + kNotMeasured;
        return read;
    }
    read.fourcc = *fourcc;
    read.format = fourccToPixelFormat(*fourcc);
    if (read.format == qrw_rocl_pixfmt_none) {
        read.error = fourccLetters(*fourcc) + kNotMeasured;
        return read;
    }
    if (frame.xres > kMaxLiveFrameDimension || frame.yres > kMaxLiveFrameDimension) {
        read.error = "frame of " + sizeText(frame.xres, frame.yres) + " refused: larger than "
                     + sizeText(kMaxLiveFrameDimension, kMaxLiveFrameDimension);
        return read;
    }
    PackedVideoFrame::Result packed = PackedVideoFrame::pack(frame, read.format, allocate);
    if (!packed.frame) {
        read.error = std::move(packed.error);
        return read;
    }
    read.packed = std::move(packed.frame);
    return read;
}

std::optional<double> videoFrameRate(const NDIlib_video_frame_v2_t& frame)
{
    if (frame.frame_rate_D == 0) {
        return std::nullopt;
    }
    const double rate = static_cast<double>(frame.frame_rate_N) / static_cast<double>(frame.frame_rate_D);
    // Past any camera's or sender's rate: a sender that writes nonsense
    // (2147483647/1) shows no rate instead of a number that fills the title.
    if (!std::isfinite(rate) || rate < 0 || rate > kMaxVideoFrameRate) {
        return std::nullopt;
    }
    return rate;
}

} // namespace qrw
