/*
 * Checks the text shown about a capture source: the labelled rows built from the source and its
 * statistics, and the helpers that reduce a size to a ratio and turn pixel format codes into
 * names. Rows are flattened to label and text pairs, so one comparison covers content, order and
 * rows that must be absent. The later tests feed the helpers directly, including zero, negative
 * and unknown codes.
 */
#include "app_errors.h"
#include "bmd_pixel_format.h"
#include "camera_video_format.h"
#include "source_info_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qrw {
namespace {

// Either text may be null, as one case below needs; the rows then show "Unknown".
NdiSource ndiSource(const char* name, const char* url)
{
    const NDIlib_source_t entry{name, url};
    return NdiSource::fromNative(&entry);
}

using Shown = std::vector<std::pair<std::string, std::string>>;

// Renders each value through sourceInfoValueText, so the number formats are tested along with the
// choice of rows.
Shown shown(const std::vector<SourceInfoRow>& rows)
{
    Shown out;
    for (const SourceInfoRow& row : rows) {
        out.emplace_back(row.label, sourceInfoValueText(row.value));
    }
    return out;
}

constexpr std::int64_t kUyvy = 0x59565955; // 'U' 'Y' 'V' 'Y', lowest byte first

TEST(SourceInfoRows, ListWhatIsKnownOfTheCurrentSource)
{
    const NdiSource bars = ndiSource("HOST (Bars 1080p59.94)", "10.0.0.2:5961");
    struct Case {
        const char* name;
        // Empty means no current source. No rows are expected then, even though that case passes
        // complete statistics.
        std::optional<CaptureSource> source;
        // Filled in the order width, height, frame rate, pixel format code, aspect ratio. The last
        // two may be absent: without a code the format row is left out, while a missing aspect
        // ratio is shown as "null".
        SourceStats stats;
        Shown expected;
    };
    // The fractional ratio comes from the truncated size and not from the given aspect ratio:
    // 1280.9 by 720.6 shows 16:9 although 1.5 is passed. The frame rate is rounded to four
    // decimals, so 59.94005994 becomes 59.9401. How the format code is read depends on the kind of
    // source: characters for NDI, a table of names for DeckLink and another for cameras, where 66
    // is AV01. Only NDI sources have address rows.
    const std::vector<Case> cases = {
        {"no current source", std::nullopt, SourceStats{1920, 1080, 50, kUyvy, 1.7778}, {}},
        {"an NDI source before its first frame",
         CaptureSource{bars},
         SourceStats{},
         {{"Source Type", "NDI\u00AE\uFE0F"},
          {"Source Name", "HOST (Bars 1080p59.94)"},
          {"Source IP:Port", "10.0.0.2:5961"},
          {"URL Address", "10.0.0.2:5961"},
          {"Resolution", "w: 0 h: 0"},
          {"Framerate", "0.0000"},
          {"Aspect Ratio", "null"},
          {"Fractional Aspect Ratio", "0:0"}}},
        {"a running 1080p59.94 UYVY source",
         CaptureSource{bars},
         SourceStats{1920, 1080, 59.94, kUyvy, 1.7778},
         {{"Source Type", "NDI\u00AE\uFE0F"},
          {"Source Name", "HOST (Bars 1080p59.94)"},
          {"Source IP:Port", "10.0.0.2:5961"},
          {"URL Address", "10.0.0.2:5961"},
          {"Resolution", "w: 1920 h: 1080"},
          {"Framerate", "59.9400"},
          {"Aspect Ratio", "1.7778"},
          {"Fractional Aspect Ratio", "16:9"},
          {"FourCC", "UYVY"}}},
        {"an NDI source without address text",
         CaptureSource{ndiSource(nullptr, nullptr)},
         SourceStats{720, 576, 25, std::nullopt, std::nullopt},
         {{"Source Type", "NDI\u00AE\uFE0F"},
          {"Source Name", "Unknown"},
          {"Source IP:Port", "Unknown"},
          {"URL Address", "Unknown"},
          {"Resolution", "w: 720 h: 576"},
          {"Framerate", "25.0000"},
          {"Aspect Ratio", "null"},
          {"Fractional Aspect Ratio", "5:4"}}},
        {"fractional sizes are truncated",
         CaptureSource{bars},
         SourceStats{1280.9, 720.6, 59.94005994, 0x41524742, 1.5},
         {{"Source Type", "NDI\u00AE\uFE0F"},
          {"Source Name", "HOST (Bars 1080p59.94)"},
          {"Source IP:Port", "10.0.0.2:5961"},
          {"URL Address", "10.0.0.2:5961"},
          {"Resolution", "w: 1280 h: 720"},
          {"Framerate", "59.9401"},
          {"Aspect Ratio", "1.5000"},
          {"Fractional Aspect Ratio", "16:9"},
          {"FourCC", "BGRA"}}},
        {"a DeckLink source names its pixel format",
         CaptureSource{DeckLinkSource{{"DeckLink Mini", "Mini", 0}}},
         SourceStats{1920, 1080, 25, fourCharCode("v210"), std::nullopt},
         {{"Source Type", "DeckLink"},
          {"Source Name", "DeckLink Mini"},
          {"Resolution", "w: 1920 h: 1080"},
          {"Framerate", "25.0000"},
          {"Aspect Ratio", "null"},
          {"Fractional Aspect Ratio", "16:9"},
          {"Pixel Format", "10BitYUV"}}},
        {"a camera source names its video format",
         CaptureSource{CameraSource{{"Webcam"}}},
         SourceStats{640, 480, 30, 66, std::nullopt},
         {{"Source Type", "Camera"},
          {"Source Name", "Webcam"},
          {"Resolution", "w: 640 h: 480"},
          {"Framerate", "30.0000"},
          {"Aspect Ratio", "null"},
          {"Fractional Aspect Ratio", "4:3"},
          {"Pixel Format", "AV01"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(sourceInfoRows(c.source, c.stats)), c.expected) << c.name;
    }
}

TEST(SourceInfoRows, ReduceFractionAndFourCC)
{
    // The input pair comes first, then the expected reduced pair.
    struct Fraction {
        std::int64_t n, d, rn, rd;
    };
    // 1920 and 1080 share 120, which gives 16 and 9. A zero on either side gives 0 and 0, so
    // nothing is divided by zero. With one negative input the minus ends up on the second number,
    // whichever side it came from, and two negatives cancel out.
    for (const Fraction& f : std::vector<Fraction>{{1920, 1080, 16, 9},
                                                   {1280, 720, 16, 9},
                                                   {720, 576, 5, 4},
                                                   {3840, 2160, 16, 9},
                                                   {0, 0, 0, 0},
                                                   {0, 5, 0, 0},
                                                   {5, 0, 0, 0},
                                                   {-4, 6, 2, -3},
                                                   {4, -6, 2, -3},
                                                   {-4, -6, 2, 3},
                                                   {7, 13, 7, 13}}) {
        EXPECT_EQ(reduceFraction(f.n, f.d), std::make_pair(f.rn, f.rd)) << f.n << "/" << f.d;
    }
    // Characters are read from the lowest byte up: 0x32315659 holds 59, 56, 31, 32 in that order,
    // which is "YV12".
    EXPECT_EQ(formatFourCC(kUyvy), "UYVY");
    EXPECT_EQ(formatFourCC(0x32315659), "YV12");
    // A byte above 127 is one Latin-1 character.
    EXPECT_EQ(formatFourCC(0x41E94141), "AA\u00E9A");
}

TEST(SourceFormatTables, DisplayNamesTextFormsAndUnknownCodes)
{
    // These codes spell their characters from the highest byte down, the opposite of formatFourCC:
    // BGRA is 0x42475241 here but 0x41524742 in the NDI rows above. Some are plain numbers, such
    // as 0 and 32.
    struct Bmd {
        std::int64_t code;
        BMDPixelFormat format;
        const char* display;
        const char* text;
    };
    for (const Bmd& b : std::vector<Bmd>{
             {0, BMDPixelFormat::bmdFormatUnspecified, "Unspecified", "BMDPixelFormat.bmdFormatUnspecified"},
             {0x32767579, BMDPixelFormat::bmdFormat8BitYUV, "8BitYUV", "BMDPixelFormat.bmdFormat8BitYUV"},
             {32, BMDPixelFormat::bmdFormat8BitARGB, "8BitARGB", "BMDPixelFormat.bmdFormat8BitARGB"},
             {0x42475241, BMDPixelFormat::bmdFormat8BitBGRA, "8BitBGRA", "BMDPixelFormat.bmdFormat8BitBGRA"},
             {0x5231306C, BMDPixelFormat::bmdFormat10BitRGBXLE, "10BitRGBXLE", "BMDPixelFormat.bmdFormat10BitRGBXLE"},
             {0x68657631, BMDPixelFormat::bmdFormatH265, "H265", "BMDPixelFormat.bmdFormatH265"},
             {0x41566468, BMDPixelFormat::bmdFormatDNxHR, "DNxHR", "BMDPixelFormat.bmdFormatDNxHR"}}) {
        EXPECT_EQ(bmdPixelFormatFromValue(b.code), b.format) << b.display;
        EXPECT_EQ(bmdPixelFormatDisplayName(b.format), b.display);
        EXPECT_EQ(bmdPixelFormatText(b.format), b.text);
    }
    // The display name cannot be derived from the enumerator: 65 shows "420O" for vf_O420 and 66
    // shows "AV01" for vf_AV1. Value 67 is a known enumerator that happens to be shown as
    // "Unknown", so it must not throw; 68 is the first value past it that does.
    struct Camera {
        std::int64_t value;
        const char* display;
        const char* text;
    };
    for (const Camera& c : std::vector<Camera>{{0, "RGB8", "qrw_cam_video_format_e.vf_RGB8"},
                                               {15, "UYVY", "qrw_cam_video_format_e.vf_UYVY"},
                                               {29, "v40", "qrw_cam_video_format_e.vf_v40"},
                                               {47, "H264_ES", "qrw_cam_video_format_e.vf_H264ES"},
                                               {48, "HEVC", "qrw_cam_video_format_e.vf_HEVC"},
                                               {65, "420O", "qrw_cam_video_format_e.vf_O420"},
                                               {66, "AV01", "qrw_cam_video_format_e.vf_AV1"},
                                               {67, "Unknown", "qrw_cam_video_format_e.vf_unknown"}}) {
        const qrw_cam_video_format_e format = cameraVideoFormatFromValue(c.value);
        EXPECT_EQ(cameraVideoFormatDisplayName(format), c.display) << c.value;
        EXPECT_EQ(enumText(format), c.text);
    }

    // Messages give the code in decimal with its sign, so 0x55595659 appears as 1431918169 and -1
    // stays -1.
    struct Unknown {
        std::function<void()> read;
        const char* message;
    };
    for (const Unknown& u : std::vector<Unknown>{
             {[] { bmdPixelFormatFromValue(0x55595659); }, "Unknown value for BMDPixelFormat: 1431918169"},
             {[] { bmdPixelFormatFromValue(-1); }, "Unknown value for BMDPixelFormat: -1"},
             {[] { cameraVideoFormatFromValue(68); }, "Unknown value for qrw_cam_video_format_e: 68"},
             {[] { cameraVideoFormatFromValue(-1); }, "Unknown value for qrw_cam_video_format_e: -1"}}) {
        try {
            u.read();
            // Reached only if the read did not throw. The failure is recorded and the loop goes on
            // to the remaining codes.
            ADD_FAILURE() << u.message << ": no error";
        } catch (const ArgumentError& e) {
            EXPECT_STREQ(e.what(), u.message);
        }
    }
}

} // namespace
} // namespace qrw
