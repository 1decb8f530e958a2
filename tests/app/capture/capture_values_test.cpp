/*
 * Pins down the value conversions between NDI's or the renderer's C types and the program's own:
 * byte counts, pixel formats, enum texts, colours, device and source records, and packed frames.
 * Most tests walk a table of inputs and expected results, so a new case is a new row. The tests
 * share no state. They do build on each other in one place: the frame packing tests take their
 * NV12 byte count from frameByteSize, whose own numbers are fixed by the first test. StridedFrame
 * supplies small frames with recognisable bytes for packing.
 */
#include "renderer/guarded_bytes.h"

#include "colormap_stop.h"
#include "gpu_device.h"
#include "ndi_enums.h"
#include "ndi_source.h"
#include "packed_video_frame.h"
#include "pixel_format.h"
#include "renderer_enums.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace qrw {
namespace {

using ::testing::HasSubstr;

// The odd NV12 row shows where the rounding happens: 1921 x 1081 is 2,076,601 luma bytes, and half
// of that rounded up is 1,038,301 chroma bytes, 3,114,902 together. Rounding width and height up
// separately would give a larger count. In the 10-bit format a started block counts whole, so 49
// pixels take two blocks, 256 bytes.
TEST(FrameByteSize, GivesPackedBytesPerFormat)
{
    struct Case {
        qrw_rocl_pixfmt_e format;
        std::int64_t width;
        std::int64_t height;
        // Empty stands for a format without a byte size: none, and the value 11.
        std::optional<std::int64_t> bytes;
    };
    const Case cases[] = {
        {qrw_rocl_pixfmt_uyvy_422, 1920, 1080, 4'147'200},
        {qrw_rocl_pixfmt_yuyv_422, 720, 576, 829'440},
        {qrw_rocl_pixfmt_bgra_8888, 1280, 720, 3'686'400},
        {qrw_rocl_pixfmt_argb_8888, 3, 2, 24},
        {qrw_rocl_pixfmt_rgb_888, 3, 2, 18},
        {qrw_rocl_pixfmt_bgr_888_inverse_y, 3, 2, 18},
        // Half-resolution chroma, rounded up for odd sizes.
        {qrw_rocl_pixfmt_nv12, 1921, 1081, 3'114'902},
        {qrw_rocl_pixfmt_nv12, 1920, 1080, 3'110'400},
        // 48-pixel blocks of 128 bytes per row.
        {qrw_rocl_pixfmt_uyvy_10bit_422, 1920, 1080, 5'529'600},
        {qrw_rocl_pixfmt_uyvy_10bit_422, 49, 1, 256},
        // 64-bit arithmetic: the largest accepted frame does not wrap.
        {qrw_rocl_pixfmt_rgba_8888, 16384, 16384, 1'073'741'824},
        {qrw_rocl_pixfmt_none, 1920, 1080, std::nullopt},
        {static_cast<qrw_rocl_pixfmt_e>(11), 1920, 1080, std::nullopt},
    };
    for (const Case& c : cases) {
        // Compares optional with optional, so the formats without a size go through the same check
        // as the others. The message is built only when the check fails.
        EXPECT_EQ(frameByteSize(c.format, c.width, c.height), c.bytes) << enumText(c.format) << " " << c.width;
    }
}

// RGBX shares the RGBA format while BGRX keeps one of its own. Anything the table lists with none
// has no renderer format, even where NDI can name it, such as I420 and P216.
TEST(FourccToPixelFormat, MapsOnlyFormatsTheRendererTakes)
{
    const std::pair<NDIlib_FourCC_video_type_e, qrw_rocl_pixfmt_e> cases[] = {
        {NDIlib_FourCC_video_type_UYVY, qrw_rocl_pixfmt_uyvy_422},
        {NDIlib_FourCC_video_type_NV12, qrw_rocl_pixfmt_nv12},
        {NDIlib_FourCC_video_type_BGRA, qrw_rocl_pixfmt_bgra_8888},
        {NDIlib_FourCC_video_type_BGRX, qrw_rocl_pixfmt_bgrx_8888},
        {NDIlib_FourCC_video_type_RGBA, qrw_rocl_pixfmt_rgba_8888},
        {NDIlib_FourCC_video_type_RGBX, qrw_rocl_pixfmt_rgba_8888},
        {NDIlib_FourCC_video_type_UYVA, qrw_rocl_pixfmt_none},
        {NDIlib_FourCC_video_type_P216, qrw_rocl_pixfmt_none},
        {NDIlib_FourCC_video_type_I420, qrw_rocl_pixfmt_none},
        {NDIlib_FourCC_video_type_YV12, qrw_rocl_pixfmt_none},
        {NDIlib_FourCC_video_type_max, qrw_rocl_pixfmt_none},
    };
    for (const auto& [fourcc, format] : cases) {
        EXPECT_EQ(fourccToPixelFormat(fourcc), format) << fourccText(fourcc);
    }
}

// Having a byte size is not enough to be a thumbnail format: rgb_888 has one in FrameByteSize and
// is refused here. The two refused values match the ones for which renderThumbnail answers 3, so
// the two have to change together.
TEST(IsThumbnailFormat, RefusesTheFormatsWithoutCpuDecode)
{
    for (const auto format : {qrw_rocl_pixfmt_none, qrw_rocl_pixfmt_rgb_888}) {
        EXPECT_FALSE(isThumbnailFormat(format)) << enumText(format);
    }
    for (const auto format : {qrw_rocl_pixfmt_rgba_8888, qrw_rocl_pixfmt_uyvy_422, qrw_rocl_pixfmt_bgra_8888,
                              qrw_rocl_pixfmt_bgrx_8888, qrw_rocl_pixfmt_nv12, qrw_rocl_pixfmt_bgr_888_inverse_y,
                              qrw_rocl_pixfmt_yuyv_422, qrw_rocl_pixfmt_argb_8888, qrw_rocl_pixfmt_uyvy_10bit_422}) {
        EXPECT_TRUE(isThumbnailFormat(format)) << enumText(format);
    }
}

TEST(NdiEnums, DecodeAndNameEveryValue)
{
    // The enum's values are not contiguous, which is why decoding is checked on single values up
    // to the max entry 0x7fffffff and not on a range.
    EXPECT_EQ(frameTypeFromValue(1), NDIlib_frame_type_video);
    EXPECT_EQ(frameTypeFromValue(100), NDIlib_frame_type_status_change);
    EXPECT_EQ(frameTypeFromValue(0x7fffffff), NDIlib_frame_type_max);
    EXPECT_EQ(frameTypeText(NDIlib_frame_type_metadata), "NDIlib_frame_type_e.NDIlib_frame_type_metadata");

    // A FourCC holds its characters from the low byte up: 0x59565955 is the bytes 55 59 56 59,
    // which read UYVY.
    EXPECT_EQ(fourccFromValue(0x59565955), NDIlib_FourCC_video_type_UYVY);
    EXPECT_EQ(fourccFromValue(0x30323449), NDIlib_FourCC_video_type_I420);
    // Two enumerators share this value, so the text names both, separated by a comma. A value with
    // a single name, like max below, gives just that one.
    EXPECT_EQ(fourccText(NDIlib_FourCC_video_type_I420), "NDIlib_FourCC_video_type_e.NDIlib_FourCC_video_type_I420, "
                                                         "NDIlib_FourCC_video_type_e.NDIlib_FourCC_type_I420");
    EXPECT_EQ(fourccText(NDIlib_FourCC_video_type_max), "NDIlib_FourCC_video_type_e.NDIlib_FourCC_video_type_max");
}

TEST(NdiEnums, RefuseUnknownValuesWithTheirNumber)
{
    // Several inputs sit right beside a known value: result 15 follows 14, which decodes in the
    // RendererEnums test, and 0x32315659 + 1 is one past the YV12 code. The message prints the
    // number in decimal with its sign, hence -1 and 842094170.
    const struct {
        std::function<void()> decode;
        const char* message;
    } cases[] = {
        {[] { frameTypeFromValue(5); }, "Unknown value for NDIlib_frame_type_e: 5"},
        {[] { frameTypeFromValue(-1); }, "Unknown value for NDIlib_frame_type_e: -1"},
        {[] { fourccFromValue(0x32315659 + 1); }, "Unknown value for NDIlib_FourCC_video_type_e: 842094170"},
        {[] { rendererResultFromValue(15); }, "Unknown value for qrw_rocl_result_e: 15"},
        {[] { colorSpaceFromValue(4); }, "Unknown value for qrw_rocl_colorspace_e: 4"},
        {[] { rendererLogLevelFromValue(7); }, "Unknown value for qrw_com_log_level_e: 7"},
    };
    for (const auto& c : cases) {
        try {
            c.decode();
            // Reached only if decode returned without throwing. It records the failure and lets
            // the loop go on to the remaining cases. An exception of another type is not caught
            // below and fails the whole test.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const ArgumentError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(RendererEnums, TextFormIsEnumAndValueName)
{
    // Decoding first and naming second checks both directions at once: a number tied to the wrong
    // enumerator would show up as the wrong name.
    EXPECT_EQ(enumText(rendererResultFromValue(0)), "qrw_rocl_result_e.qrw_rocl_res_ok");
    EXPECT_EQ(enumText(rendererResultFromValue(13)), "qrw_rocl_result_e.qrw_rocl_res_device_not_found");
    EXPECT_EQ(enumText(rendererResultFromValue(14)), "qrw_rocl_result_e.qrw_rocl_res_waveforms_not_supported");
    EXPECT_EQ(enumText(qrw_rocl_pixfmt_uyvy_422), "qrw_rocl_pixfmt_e.qrw_rocl_pixfmt_uyvy_422");
    EXPECT_EQ(enumText(colorSpaceFromValue(2)), "qrw_rocl_colorspace_e.qrw_rocl_colorspace_bt709");
    EXPECT_EQ(enumText(qrw_rocl_edgedet_laplacian), "qrw_rocl_edge_detection_method_e.qrw_rocl_edgedet_laplacian");
    EXPECT_EQ(enumText(rendererLogLevelFromValue(4)), "qrw_com_log_level_e.qrw_com_log_level_fatal");
}

TEST(ColorToRgba8, RoundsHalvesAwayFromZeroAndClamps)
{
    // Each channel is scaled by 255 and then rounded: 0.5 gives 127.5 and so 128, 0.498 gives
    // 126.99 and so 127. Values outside 0 to 1 clamp to the nearer end. NaN has to come out as 0
    // explicitly, because converting a NaN to an integer is undefined in C++.
    const struct {
        DisplayColor color;
        Rgba8 bytes;
    } cases[] = {
        {{0.5, 0.0, 1.0, 1.0}, {128, 0, 255, 255}},
        {{0.2, 0.498, 0.502, 0.0}, {51, 127, 128, 0}},
        {{-0.1, 1.5, std::nan(""), 1.0}, {0, 255, 0, 255}},
    };
    for (const auto& c : cases) {
        const Rgba8 got = colorToRgba8(c.color);
        // The casts make a failure print numbers, as byte-sized values would be streamed as
        // characters.
        EXPECT_EQ(std::memcmp(&got, &c.bytes, sizeof got), 0)
            << int(got.red) << " " << int(got.green) << " " << int(got.blue) << " " << int(got.alpha);
    }
}

TEST(GpuDevice, CopiesEveryFieldOfTheRenderersRecord)
{
    char vendor[] = "Vendor";
    char name[] = "Device";
    // Value-initialised, so fields left unset below are zero or null. The platform name stays null
    // on purpose and is expected back as an empty text.
    DeviceInfo info{};
    info.platformVendor = vendor;
    info.deviceVendor = vendor;
    info.deviceName = name;
    info.computeUnits = 8;
    info.clockFrequency = 2400;
    // 2 to the power 34 needs more than 32 bits; cut to 32 bits it would read 0.
    info.globalMemSize = 1ULL << 34;
    info.maxImg2DHeight = 16384;
    info.maxSamplers = 16;
    for (int i = 0; i < 8; ++i) {
        // Multiples of 0.125 are exact in float, so they can be compared as doubles without loss.
        // The distinct values also reveal a swapped order: index 1 has to arrive as clockFrequency
        // (0.125) and index 7 as maxSamplers (0.875).
        info.ratios[i] = 0.125f * static_cast<float>(i);
    }
    info.score = 1.5f;
    info.index = 2;

    const GpuDevice device = GpuDevice::fromNative(info);
    EXPECT_EQ(device.toString(), "Vendor - Device");
    EXPECT_EQ(device.properties.platformName, ""); // a null text
    EXPECT_EQ(device.properties.globalMemSize, std::int64_t{1} << 34);
    EXPECT_EQ(device.properties.maxImg2DHeight, 16384);
    EXPECT_EQ(device.properties.maxSamplers, 16);
    EXPECT_DOUBLE_EQ(device.score.clockFrequency, 0.125);
    EXPECT_DOUBLE_EQ(device.score.maxSamplers, 0.875);
    EXPECT_DOUBLE_EQ(device.score.total, 1.5);
    EXPECT_EQ(device.index, 2);
    EXPECT_THAT(device.score.toString(), HasSubstr("GPUDeviceScore(computeUnits: 0.0, clockFrequency: 0.125"));
    EXPECT_THAT(device.properties.toString(), HasSubstr("GPUDeviceProperties(platformVendor: Vendor, platformName: ,"));

    GpuDevice other = device;
    // Equal devices must hash alike. For the changed copy only inequality is checked, since
    // different values may share a hash.
    EXPECT_EQ(std::hash<GpuDevice>{}(other), std::hash<GpuDevice>{}(device));
    other.index = 3;
    EXPECT_NE(other, device);
}

TEST(NdiSource, CopiesTextsAndGivesUnknownForNull)
{
    // Not const, because the end of the test overwrites both strings to prove that the source
    // holds copies.
    std::string name = "Studio (Bars 1080p59.94)";
    std::string url = "192.168.0.10:5961";
    const struct {
        NDIlib_source_t entry;
        const char* name;
        const char* url;
    } cases[] = {
        {{name.c_str(), url.c_str()}, "Studio (Bars 1080p59.94)", "192.168.0.10:5961"},
        {{nullptr, url.c_str()}, "Unknown", "192.168.0.10:5961"},
        {{name.c_str(), nullptr}, "Studio (Bars 1080p59.94)", "Unknown"},
        {{nullptr, nullptr}, "Unknown", "Unknown"},
    };
    for (const auto& c : cases) {
        const NdiSource source = NdiSource::fromNative(&c.entry);
        EXPECT_EQ(source.name(), c.name);
        EXPECT_EQ(source.ipPort(), c.url);
        EXPECT_EQ(source.url(), c.url);
        // The connect entry keeps the finder's nulls, but never its pointers.
        const NDIlib_source_t* connect = source.connectEntry();
        EXPECT_EQ(connect->p_ndi_name == nullptr, c.entry.p_ndi_name == nullptr);
        EXPECT_EQ(connect->p_url_address == nullptr, c.entry.p_url_address == nullptr);
        // Two null pointers are equal, so the check for a different address makes sense only where
        // the entry had a text.
        if (c.entry.p_ndi_name != nullptr) {
            EXPECT_NE(connect->p_ndi_name, c.entry.p_ndi_name);
        }
    }

    // The finder's texts replaced after the copy: the source still opens the old one.
    const NDIlib_source_t entry{name.c_str(), url.c_str()};
    const NdiSource source = NdiSource::fromNative(&entry);
    // The same length fits the storage the strings already have, so the entry's pointers now lead
    // to rows of x. A source that had kept those pointers would return them instead of the old
    // texts.
    name.assign(name.size(), 'x');
    url.assign(url.size(), 'x');
    EXPECT_STREQ(source.connectEntry()->p_ndi_name, "Studio (Bars 1080p59.94)");
    EXPECT_STREQ(source.connectEntry()->p_url_address, "192.168.0.10:5961");
}

// A frame of `rows` rows of `rowBytes` at `stride`, each byte its row and column.
struct StridedFrame {
    // The stride is raised to at least 1 before the cast, since a negative one would turn into an
    // enormous size. The 0xEE fill marks padding: with the small frames used here no pixel byte
    // reaches 238, so a copied padding byte stands out.
    StridedFrame(int width, int height, NDIlib_FourCC_video_type_e fourcc, int stride, int rows, int rowBytes)
        : data(static_cast<std::size_t>(std::max(stride, 1)) * static_cast<std::size_t>(rows), 0xEE)
    {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < rowBytes && c < stride; ++c) {
                // Row times 16 plus column: row 1, column 2 holds 18. Bytes stay distinct between
                // neighbouring rows as long as a row has at most 16 of them.
                data[static_cast<std::size_t>(r * stride + c)] = static_cast<std::uint8_t>(r * 16 + c);
            }
        }
        frame.xres = width;
        frame.yres = height;
        frame.FourCC = fourcc;
        // Points into this object's own vector. A copy of the struct would still point at the
        // first one's bytes, and a frame packed in place needs this object to stay alive.
        frame.p_data = data.data();
        frame.line_stride_in_bytes = stride;
    }
    std::vector<std::uint8_t> data;
    NDIlib_video_frame_v2_t frame{};
};

TEST(PackedVideoFrame, UsesPackedRowsInPlaceAndRepacksPaddedOnes)
{
    // UYVY 4 x 2: 8-byte rows.
    StridedFrame packed(4, 2, NDIlib_FourCC_video_type_UYVY, 8, 2, 8);
    const auto inPlace = PackedVideoFrame::pack(packed.frame, qrw_rocl_pixfmt_uyvy_422);
    ASSERT_TRUE(inPlace.frame) << inPlace.error;
    // The same address proves that nothing was copied: with a stride equal to the 8-byte row, the
    // sender's memory is used directly.
    EXPECT_EQ(inPlace.frame->data(), packed.data.data());
    EXPECT_EQ(inPlace.frame->byteCount(), 16);

    // Each 8-byte row is followed by 4 bytes of padding. The packed result must go from 7 straight
    // to 16, the first byte of row 1.
    StridedFrame padded(4, 2, NDIlib_FourCC_video_type_UYVY, 12, 2, 8);
    const auto repacked = PackedVideoFrame::pack(padded.frame, qrw_rocl_pixfmt_uyvy_422);
    ASSERT_TRUE(repacked.frame) << repacked.error;
    EXPECT_TRUE(repacked.frame->repacked());
    const std::vector<std::uint8_t> got(repacked.frame->data(), repacked.frame->data() + 16);
    const std::vector<std::uint8_t> want = {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23};
    EXPECT_EQ(got, want);

    // NV12 4 x 2: two luma rows, then one chroma row, all at the stride.
    StridedFrame nv12(4, 2, NDIlib_FourCC_video_type_NV12, 6, 3, 4);
    const auto planes = PackedVideoFrame::pack(nv12.frame, qrw_rocl_pixfmt_nv12);
    ASSERT_TRUE(planes.frame) << planes.error;
    const std::vector<std::uint8_t> gotNv12(planes.frame->data(), planes.frame->data() + 12);
    const std::vector<std::uint8_t> wantNv12 = {0, 1, 2, 3, 16, 17, 18, 19, 32, 33, 34, 35};
    EXPECT_EQ(gotNv12, wantNv12);
}

// An NV12 sender holds h + floor(h/2) rows at its stride, and a guard page
// follows them, so any read past what it holds faults. The renderer reads
// the frame's byte count from the packed data.
TEST(PackedVideoFrame, NeverReadsPastWhatAnNv12SenderHolds)
{
    // A stride equal to the width is not enough for use in place. At 1921 x 1081 the sender holds
    // 1621 rows, 3,113,941 bytes, while the renderer reads 3,114,902, so the last 961 bytes must
    // come from a copy. Only 1920 x 1080 is both unpadded and complete.
    const struct {
        int width;
        int height;
        int stride;
        bool inPlace;
    } cases[] = {
        {1921, 1081, 1921, false}, {1920, 1080, 1920, true}, {3, 3, 3, false},
        {5, 1, 5, false},          {1, 1, 1, false},         {4, 3, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.stride));
        // Integer division on purpose: height 3 gives one chroma row and height 1 gives none.
        const std::int64_t rows = c.height + c.height / 2;
        renderer::testing::GuardedBytes sender(static_cast<std::size_t>(rows * c.stride));
        for (std::int64_t i = 0; i < rows * c.stride; ++i) {
            sender.data()[i] = static_cast<std::uint8_t>(i / c.stride * 16 + i % c.stride);
        }
        NDIlib_video_frame_v2_t frame{};
        frame.xres = c.width;
        frame.yres = c.height;
        frame.FourCC = NDIlib_FourCC_video_type_NV12;
        frame.p_data = sender.data();
        frame.line_stride_in_bytes = c.stride;

        const auto packed = PackedVideoFrame::pack(frame, qrw_rocl_pixfmt_nv12);
        ASSERT_TRUE(packed.frame) << packed.error;
        const std::int64_t count = *frameByteSize(qrw_rocl_pixfmt_nv12, c.width, c.height);
        ASSERT_EQ(packed.frame->byteCount(), count);
        EXPECT_EQ(packed.frame->data() == sender.data(), c.inPlace);
        const std::uint8_t* out = packed.frame->data();
        // Every row the sender holds, then its last chroma row again (neutral
        // chroma for a frame without one) up to the renderer's count.
        const std::int64_t held = rows * c.width;
        for (std::int64_t i = 0; i < count; ++i) {
            std::uint8_t want = 0;
            if (i < held) {
                // Turns a packed index back into the sender's row and column. For width 4 and
                // stride 6, byte 5 is row 1, column 1, and so sender byte 7.
                want = sender.data()[i / c.width * c.stride + i % c.width];
            } else if (rows > c.height) {
                // One width back in the output is the same column of the last held chroma row.
                // That byte has already been checked, because the loop runs upwards and stops at
                // the first mismatch.
                want = out[i - c.width];
            } else {
                want = 128;
            }
            ASSERT_EQ(out[i], want) << "byte " << i;
        }
    }
}

TEST(PackedVideoFrame, RefusesFramesThePeerDescribedWrongly)
{
    // Each row breaks one rule and keeps the others. A width of 16385 comes with a stride of
    // 32770, exactly its packed UYVY row, so only the size limit can refuse it; 16384 is the
    // largest size accepted.
    const struct {
        int width;
        int height;
        int stride;
        bool nullData;
        const char* error;
    } cases[] = {
        {4, 2, 7, false, "line stride of 7 bytes is shorter than the packed row of 8 bytes"},
        {4, 2, 0, false, "line stride of 0 bytes"},
        {4, 2, -8, false, "line stride of -8 bytes"},
        {0, 2, 8, false, "frame size out of range: 0 x 2"},
        {4, -1, 8, false, "frame size out of range: 4 x -1"},
        {16385, 2, 32770, false, "frame size out of range: 16385 x 2"},
        {4, 2, 8, true, "frame without pixel data"},
    };
    for (const auto& c : cases) {
        // Starts from a valid frame and then overwrites its description. The buffer stays at 16
        // bytes whatever size is claimed, so pack has to refuse before it reads any pixels.
        StridedFrame frame(4, 2, NDIlib_FourCC_video_type_UYVY, 8, 2, 8);
        frame.frame.xres = c.width;
        frame.frame.yres = c.height;
        frame.frame.line_stride_in_bytes = c.stride;
        if (c.nullData) {
            frame.frame.p_data = nullptr;
        }
        const auto result = PackedVideoFrame::pack(frame.frame, qrw_rocl_pixfmt_uyvy_422);
        EXPECT_FALSE(result.frame) << c.error;
        EXPECT_THAT(result.error, HasSubstr(c.error));
    }
}

} // namespace
} // namespace qrw
