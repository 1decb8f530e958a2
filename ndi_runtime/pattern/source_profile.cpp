/*
 * Holds a constant table of generated sources and works out buffer sizes for a profile. A caller
 * picks an entry by name or walks the span, then passes it to the two size functions, whose FourCC
 * switches must agree with each other and with the code that writes the pixels. The table never
 * changes at run time, so calls need no locking and no set order.
 */
#include "source_profile.h"

#include <array>

#include "nv12_sender_rows.h"

namespace qrw::ndi {

namespace {

constexpr float aspect16x9 = 16.0f / 9.0f;
constexpr float aspect4x3 = 4.0f / 3.0f;

// Remote machines sit in the documentation address range, so nothing real
// is ever named. Y'CbCr follows the size, as the scopes assume when no
// colour space is forced: BT.601 up to 720 x 576, BT.709 up to 1920 x 1080,
// BT.2020 above.
constexpr std::array<SourceProfile, 7> catalogue{{
    {"Bars 1080p59.94", "", "127.0.0.1", 5961, NDIlib_FourCC_video_type_UYVY, 1920, 1080, 60000, 1001, aspect16x9,
     kBt709Coefficients, true, 0},
    {"Bars 576p50", "STUDIO-B", "192.0.2.21", 5961, NDIlib_FourCC_video_type_UYVY, 720, 576, 50, 1, aspect4x3,
     kBt601Coefficients, true, 0},
    {"Alpha 720p50", "", "127.0.0.1", 5962, NDIlib_FourCC_video_type_BGRA, 1280, 720, 50, 1, aspect16x9,
     kBt709Coefficients, true, 0},
    {"Bars 2160p29.97", "STUDIO-A", "192.0.2.20", 5961, NDIlib_FourCC_video_type_UYVY, 3840, 2160, 30000, 1001,
     aspect16x9, kBt2020Coefficients, true, 1},
    {"NV12 1080p30", "", "127.0.0.1", 5963, NDIlib_FourCC_video_type_NV12, 1920, 1080, 30, 1, aspect16x9,
     kBt709Coefficients, true, 1},
    {"I420 1080p25", "STUDIO-B", "192.0.2.21", 5962, NDIlib_FourCC_video_type_I420, 1920, 1080, 25, 1, aspect16x9,
     kBt709Coefficients, true, 1},
    {"Metadata Only", "STUDIO-A", "192.0.2.20", 5962, NDIlib_FourCC_video_type_UYVY, 1920, 1080, 25, 1, aspect16x9,
     kBt709Coefficients, false, 1},
}};

} // namespace

std::span<const SourceProfile> sourceCatalogue()
{
    return catalogue;
}

// Compares the short name exactly, without the machine part. The result points into static
// storage, so it stays valid and must not be freed.
const SourceProfile* findSourceProfile(std::string_view name)
{
    for (const SourceProfile& profile : catalogue) {
        if (profile.name == name)
            return &profile;
    }
    return nullptr;
}

std::size_t frameBytes(const SourceProfile& profile)
{
    const auto w = static_cast<std::size_t>(profile.width);
    const auto h = static_cast<std::size_t>(profile.height);
    switch (profile.fourCC) {
    case NDIlib_FourCC_video_type_BGRA:
        return w * h * 4;
    case NDIlib_FourCC_video_type_NV12:
        return w * static_cast<std::size_t>(nv12SenderRows(profile.height));
    case NDIlib_FourCC_video_type_I420:
        // Each chroma plane halves both dimensions: 1920 x 1080 takes 2,073,600 + 2 * 518,400 =
        // 3,110,400 bytes.
        return w * h + 2 * ((w / 2) * (h / 2));
    default:
        return w * h * 2;
    }
}

int lineStrideBytes(const SourceProfile& profile)
{
    switch (profile.fourCC) {
    case NDIlib_FourCC_video_type_BGRA:
        return profile.width * 4;
    case NDIlib_FourCC_video_type_NV12:
    case NDIlib_FourCC_video_type_I420:
        // This is the luma stride; an I420 chroma row is half as long, while an NV12 one has the
        // same length.
        return profile.width;
    default:
        return profile.width * 2;
    }
}

} // namespace qrw::ndi
