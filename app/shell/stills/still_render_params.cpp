/*
 * Turns the live render settings into values for a still of another size, and lays out the ten
 * images that one still render fills. The functions keep no state. stillReferenceSize picks the
 * size that mask coordinates are measured in, and its result is the reference stillMaskParams
 * divides by. Buffer sizes run in DstPointers order while the slot table runs in update order, so
 * the index in each slot entry ties the two together.
 */
#include "still_render_params.h"

#include "render_images.h"

namespace qrw {

namespace {

constexpr StillSize kFallbackReference{1920, 1080};

// The still's slots are updated in DstPointers order but for the YUV parade,
// which comes before the black level.
constexpr std::array<std::size_t, 10> kUpdateOrder = {0, 1, 2, 3, 4, 6, 5, 7, 8, 9};

StillSlotImage slotImage(std::size_t index)
{
    const RenderImage& image = renderImages[index];
    return {image.stillSlot(), index, image.frameSized(), static_cast<std::int32_t>(image.width),
            static_cast<std::int32_t>(image.height)};
}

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

// Entry 5 describes image 6 and entry 6 describes image 5, so a buffer must be looked up through
// the entry's index, never through its position here.
const std::array<StillSlotImage, 10> kStillSlotImages = [] {
    std::array<StillSlotImage, 10> images{};
    for (std::size_t i = 0; i < images.size(); ++i) {
        images[i] = slotImage(kUpdateOrder[i]);
    }
    return images;
}();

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
    // The reference width must not be zero. With a 1920 x 1080 reference and a 960 x 600 still, s
    // is 0.5 and the vertical margin is (600 - 540) / 2 = 30, so a rectangle top of 100 lands at
    // 80.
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
    // Both sides are widened before multiplying, so neither may be negative.
    const std::size_t picture = static_cast<std::size_t>(still.width) * static_cast<std::size_t>(still.height) * 4;
    std::array<std::size_t, 10> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = renderImages[i].frameSized() ? picture : static_cast<std::size_t>(renderImages[i].bytes(0, 0));
    }
    return bytes;
}

} // namespace qrw
