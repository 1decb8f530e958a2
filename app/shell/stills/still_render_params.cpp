#include "still_render_params.h"

namespace qrw {

namespace {

constexpr StillSize kFallbackReference{1920, 1080};
constexpr std::int32_t kWaveformWidth = 580;
constexpr std::int32_t kWaveformHeight = 256;
constexpr std::int32_t kSquareScopeSide = 256;
constexpr std::size_t kWaveformBytes = std::size_t{kWaveformWidth} * kWaveformHeight * 4;
constexpr std::size_t kSquareScopeBytes = std::size_t{kSquareScopeSide} * kSquareScopeSide * 4;

bool isEmpty(StillSize size)
{
    return size.width <= 0 || size.height <= 0;
}

// Toward zero, as the live road cuts its mask.
std::int32_t truncated(double value)
{
    return static_cast<std::int32_t>(value);
}

} // namespace

// DstPointers order: img_rgba, img_false_color, wf_luma, wf_rgb, wf_rgb_parade,
// wf_rgb_blacks, wf_yuv_parade, sc_vector, sc_chroma, sc_diamond.
const std::array<StillSlotImage, 10> kStillSlotImages = {{
    {1, 0, true, 0, 0},
    {3, 1, true, 0, 0},
    {5, 2, false, kWaveformWidth, kWaveformHeight},
    {7, 3, false, kWaveformWidth, kWaveformHeight},
    {9, 4, false, kWaveformWidth, kWaveformHeight},
    {13, 6, false, kWaveformWidth, kWaveformHeight},
    {15, 5, false, kWaveformWidth, kWaveformHeight},
    {11, 7, false, kSquareScopeSide, kSquareScopeSide},
    {17, 8, false, kSquareScopeSide, kSquareScopeSide},
    {19, 9, false, kSquareScopeSide, kSquareScopeSide},
}};

StillSize stillReferenceSize(StillSize live, StillSize still)
{
    if (!isEmpty(live)) {
        return live;
    }
    if (!isEmpty(still)) {
        return still;
    }
    return kFallbackReference;
}

MaskParams stillMaskParams(StillMaskRect rect, bool active, StillSize still, StillSize reference)
{
    MaskParams mask{};
    if (!active) {
        return mask;
    }
    const double s = static_cast<double>(still.width) / static_cast<double>(reference.width);
    mask.active = 1;
    mask.left = truncated(rect.left * s);
    mask.top =
        truncated(rect.top * s + (static_cast<double>(still.height) - static_cast<double>(reference.height) * s) / 2.0);
    mask.width = truncated((rect.right - rect.left) * s);
    mask.height = truncated((rect.bottom - rect.top) * s);
    return mask;
}

Rgba8 stillPeakingColor(const std::vector<int>& rgba)
{
    if (rgba.size() != 4) {
        return Rgba8{255, 0, 0, 255};
    }
    return Rgba8{static_cast<std::uint8_t>(rgba[0] & 0xFF), static_cast<std::uint8_t>(rgba[1] & 0xFF),
                 static_cast<std::uint8_t>(rgba[2] & 0xFF), static_cast<std::uint8_t>(rgba[3] & 0xFF)};
}

std::array<std::size_t, 10> stillImageBytes(StillSize still)
{
    const std::size_t picture = static_cast<std::size_t>(still.width) * static_cast<std::size_t>(still.height) * 4;
    return {picture,        picture,        kWaveformBytes,    kWaveformBytes,    kWaveformBytes,
            kWaveformBytes, kWaveformBytes, kSquareScopeBytes, kSquareScopeBytes, kSquareScopeBytes};
}

} // namespace qrw
