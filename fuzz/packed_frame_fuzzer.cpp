// A received NDI frame of any size, line stride and FourCC, in a sender's
// buffer of exactly the rows a sender holds, followed by a guard page: the
// video worker's frame reader decodes the FourCC and refuses the frame or
// gives one of the renderer's byte count, and the renderer's entry renders
// that frame without reading past either buffer. A second road packs for
// each of the renderer's ten formats directly, which no FourCC maps to. The
// counts and the FourCC table here are written out independently of the
// program's.
//
// Input: width - 1 (u8, below 96), height - 1 (u8, below 64), stride
// change (i8, -1 to 7 bytes on the packed row), road (u8: below 128 a
// FourCC of the table, the last entry meaning the next four bytes as the
// code; 128 and up a renderer format, all ten), a FourCC code (u32, little
// endian), then the pixels (repeated to fill the sender's buffer).

#include "packed_video_frame.h"
#include "video_frame_reader.h"

#include "renderer/guarded_bytes.h"

#include <qrw_renderer_opencl.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kHeader = 8;
constexpr std::int64_t kMaxWidth = 96;
constexpr std::int64_t kMaxHeight = 64;
constexpr std::uint8_t kRenderer = 0;
constexpr std::size_t kWaveformBytes = 580 * 256 * 4;
constexpr std::size_t kScopeBytes = 256 * 256 * 4;

// Bytes of one row as a sender lays it out, and of the frame the renderer reads.
std::int64_t senderRowBytes(qrw_rocl_pixfmt_e format, std::int64_t width)
{
    switch (format) {
    case qrw_rocl_pixfmt_rgba_8888:
    case qrw_rocl_pixfmt_bgra_8888:
    case qrw_rocl_pixfmt_argb_8888:
    case qrw_rocl_pixfmt_bgrx_8888:
        return 4 * width;
    case qrw_rocl_pixfmt_bgr_888_inverse_y:
    case qrw_rocl_pixfmt_rgb_888:
        return 3 * width;
    case qrw_rocl_pixfmt_uyvy_422:
    case qrw_rocl_pixfmt_yuyv_422:
        return 2 * width;
    case qrw_rocl_pixfmt_nv12:
        return width;
    case qrw_rocl_pixfmt_uyvy_10bit_422:
        return (width + 47) / 48 * 128;
    default:
        return 0;
    }
}

// The luma rows, and below them for NV12 one chroma row per two, rounded down.
std::int64_t senderRows(qrw_rocl_pixfmt_e format, std::int64_t height)
{
    return format == qrw_rocl_pixfmt_nv12 ? height + height / 2 : height;
}

std::int64_t rendererBytes(qrw_rocl_pixfmt_e format, std::int64_t width, std::int64_t height)
{
    if (format == qrw_rocl_pixfmt_nv12) {
        return (3 * width * height + 1) / 2;
    }
    return senderRowBytes(format, width) * height;
}

constexpr std::uint32_t fourcc(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a))
           | static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8
           | static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16
           | static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// The FourCCs a sender may name, and the renderer format each is read as.
struct KnownFourcc {
    std::uint32_t code;
    qrw_rocl_pixfmt_e format;
};
constexpr KnownFourcc kFourccs[] = {
    {fourcc('U', 'Y', 'V', 'Y'), qrw_rocl_pixfmt_uyvy_422},  {fourcc('N', 'V', '1', '2'), qrw_rocl_pixfmt_nv12},
    {fourcc('B', 'G', 'R', 'A'), qrw_rocl_pixfmt_bgra_8888}, {fourcc('B', 'G', 'R', 'X'), qrw_rocl_pixfmt_bgrx_8888},
    {fourcc('R', 'G', 'B', 'A'), qrw_rocl_pixfmt_rgba_8888}, {fourcc('R', 'G', 'B', 'X'), qrw_rocl_pixfmt_rgba_8888},
    {fourcc('U', 'Y', 'V', 'A'), qrw_rocl_pixfmt_none},      {fourcc('P', '2', '1', '6'), qrw_rocl_pixfmt_none},
    {fourcc('P', 'A', '1', '6'), qrw_rocl_pixfmt_none},      {fourcc('Y', 'V', '1', '2'), qrw_rocl_pixfmt_none},
    {fourcc('I', '4', '2', '0'), qrw_rocl_pixfmt_none},
};
constexpr std::size_t kFourccChoices = sizeof kFourccs / sizeof kFourccs[0] + 1;

struct Outputs {
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(kMaxWidth * kMaxHeight * 4);
    std::vector<std::uint8_t> falseColor = std::vector<std::uint8_t>(kMaxWidth * kMaxHeight * 4);
    std::vector<std::uint8_t> waveform = std::vector<std::uint8_t>(kWaveformBytes);
    std::vector<std::uint8_t> parade = std::vector<std::uint8_t>(kWaveformBytes);
    std::vector<std::uint8_t> vector = std::vector<std::uint8_t>(kScopeBytes);

    DstPointers pointers()
    {
        DstPointers dst{};
        dst.img_rgba = picture.data();
        dst.img_false_color = falseColor.data();
        dst.wf_luma = waveform.data();
        dst.wf_yuv_parade = parade.data();
        dst.sc_vector = vector.data();
        return dst;
    }
};

Outputs& outputs()
{
    static Outputs buffers;
    return buffers;
}

} // namespace

// The renderer reads its kernels from bin/ of the installation folder and
// takes a CPU device only when told to; its program is built once here, so
// no input pays for it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QRW_RENDERER_ACCEPT_CPU", "1", 0);
    if (chdir(QRW_FUZZ_STAGE_DIR) != 0) {
        std::abort();
    }
    std::vector<std::uint8_t> frame(2 * 2 * 4, 128);
    if (RenderPipeline(kRenderer, frame.data(), {2, 2}, qrw_rocl_pixfmt_rgba_8888, outputs().pointers(), 0,
                       MaskParams{}, PeakingParams{}, ZebraParams{})
        != 0) {
        std::abort(); // no device: the target would test nothing
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeader) {
        return 0;
    }
    const std::int64_t width = 1 + data[0] % kMaxWidth;
    const std::int64_t height = 1 + data[1] % kMaxHeight;
    const bool direct = data[3] >= 128;
    std::uint32_t code = 0;
    std::memcpy(&code, data + 4, sizeof code);
    // none: a code no table entry has, which must be refused.
    std::optional<qrw_rocl_pixfmt_e> expected;
    qrw_rocl_pixfmt_e format = qrw_rocl_pixfmt_none;
    if (direct) {
        format = static_cast<qrw_rocl_pixfmt_e>(1 + (data[3] & 0x7F) % 10);
    } else if (const std::size_t choice = data[3] % kFourccChoices; choice < kFourccChoices - 1) {
        code = kFourccs[choice].code;
        format = kFourccs[choice].format;
        expected = format;
    } else {
        for (const KnownFourcc& known : kFourccs) {
            if (known.code == code) {
                format = known.format;
                expected = format;
            }
        }
    }
    const std::int64_t row = senderRowBytes(format, width);
    const std::int64_t stride = row + static_cast<std::int8_t>(data[2]) % 9 - 1;

    const std::int64_t held = std::max<std::int64_t>(stride, 0) * senderRows(format, height);
    qrw::renderer::testing::GuardedBytes sender(static_cast<std::size_t>(std::max<std::int64_t>(held, 1)));
    const std::size_t given = size - kHeader;
    for (std::size_t at = 0; given > 0 && at < static_cast<std::size_t>(held); at += given) {
        std::memcpy(sender.data() + at, data + kHeader, std::min(given, static_cast<std::size_t>(held) - at));
    }
    NDIlib_video_frame_v2_t frame{};
    frame.xres = static_cast<int>(width);
    frame.yres = static_cast<int>(height);
    frame.FourCC = static_cast<NDIlib_FourCC_video_type_e>(code);
    frame.line_stride_in_bytes = static_cast<int>(stride);
    frame.p_data = sender.data();

    std::optional<qrw::PackedVideoFrame> packed;
    if (direct) {
        qrw::PackedVideoFrame::Result result = qrw::PackedVideoFrame::pack(frame, format);
        packed = std::move(result.frame);
    } else {
        qrw::VideoFrameRead read = qrw::readVideoFrame(frame, qrw::allocateNativeBuffer);
        if (!expected || *expected == qrw_rocl_pixfmt_none) {
            if (read.packed || read.error.find(" is not a format Quarvo can measure") == std::string::npos) {
                __builtin_trap(); // a code without a renderer format is refused as such
            }
            return 0;
        }
        if (read.format != format || read.error.empty() == !read.packed) {
            __builtin_trap();
        }
        packed = std::move(read.packed);
    }
    if (!packed) {
        if (stride >= row) {
            __builtin_trap(); // a frame a sender may send is refused
        }
        return 0;
    }
    if (stride < row || packed->byteCount() != rendererBytes(format, width, height)) {
        __builtin_trap();
    }
    // Every byte the renderer reads must lie in what the sender holds or in
    // the packer's own buffer; the guard page and ASan tell.
    (void)RenderPipeline(kRenderer, packed->data(),
                         {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}, format,
                         outputs().pointers(), 0, MaskParams{}, PeakingParams{}, ZebraParams{});
    return 0;
}
