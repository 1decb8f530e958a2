// The checks on a received NDI frame: a frame described by the input (size,
// FourCC, line stride) whose pixel buffer is exactly as large as that
// description claims. Packing must refuse it or give a frame whose every
// byte lies inside that buffer.
//
// Input: xres (i16), yres (i16), line stride (i32), FourCC (4 bytes), all
// little-endian, then the pixels (repeated to fill the claimed buffer).

#include "packed_video_frame.h"
#include "pixel_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kHeader = 12;
// Claims beyond this are skipped, to keep each run fast.
constexpr std::int64_t kMaxClaim = 1 << 20;

template <typename T>
T readLittle(const std::uint8_t* at)
{
    T value{};
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeader) {
        return 0;
    }
    NDIlib_video_frame_v2_t frame{};
    frame.xres = readLittle<std::int16_t>(data);
    frame.yres = readLittle<std::int16_t>(data + 2);
    frame.line_stride_in_bytes = readLittle<std::int32_t>(data + 4);
    // Kept within the enum's range (its largest value is 0x7fffffff).
    frame.FourCC = static_cast<NDIlib_FourCC_video_type_e>(readLittle<std::uint32_t>(data + 8) & 0x7fffffffu);
    const qrw_rocl_pixfmt_e format = qrw::fourccToPixelFormat(frame.FourCC);

    // What the sender claims to have sent: the rows at the stride, and for
    // NV12 the half-height chroma plane below them.
    const std::int64_t stride = frame.line_stride_in_bytes > 0 ? frame.line_stride_in_bytes : 0;
    const std::int64_t height = frame.yres > 0 ? frame.yres : 0;
    const std::int64_t rows = format == qrw_rocl_pixfmt_nv12 ? height + (height + 1) / 2 : height;
    const std::int64_t claim = stride * rows;
    if (claim > kMaxClaim) {
        return 0;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(claim));
    const std::size_t given = size - kHeader;
    for (std::size_t at = 0; given > 0 && at < pixels.size(); at += given) {
        std::memcpy(pixels.data() + at, data + kHeader, std::min(given, pixels.size() - at));
    }
    frame.p_data = pixels.empty() ? nullptr : pixels.data();

    const qrw::PackedVideoFrame::Result packed = qrw::PackedVideoFrame::pack(frame, format);
    if (!packed.frame) {
        return 0;
    }
    const auto expected = qrw::frameByteSize(format, packed.frame->width(), packed.frame->height());
    if (!expected || *expected != packed.frame->byteCount()) {
        __builtin_trap();
    }
    // The renderer reads every byte of the packed frame.
    unsigned sum = 0;
    for (std::int64_t i = 0; i < packed.frame->byteCount(); ++i) {
        sum += packed.frame->data()[i];
    }
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
